// DOS (FAT) dates and times as the protocol and the file layer use them:
// date = day + month * 32 + (year - 1980) * 512,
// time = second / 2 + minute * 32 + hour * 2048.
#pragma once
#include <cstdint>

#include "ce/clock.h"

namespace kirp {

inline std::uint16_t DosDate(unsigned day, unsigned month, unsigned year) {
  return static_cast<std::uint16_t>(day + month * 32 + (year - 1980) * 512);
}
inline std::uint16_t DosTime(unsigned second, unsigned minute, unsigned hour) {
  return static_cast<std::uint16_t>(second / 2 + minute * 32 + hour * 2048);
}

// A file time converted to local time, as a DOS date and time. False when
// the time cannot be converted.
bool DosDateTime(const ce::FILETIME& file_time, std::uint16_t* date, std::uint16_t* time);
// The calendar fields of a DOS date and time as a file time, taken as they
// are (no time-zone conversion). False for a date or time that does not exist.
bool FileTimeFromDos(std::uint16_t date, std::uint16_t time, ce::FILETIME* file_time);

}  // namespace kirp
