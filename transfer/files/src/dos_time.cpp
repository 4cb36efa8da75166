/*
 * Converts between a UTC file time and the packed 16-bit DOS date and time; only DosDateTime
 * shifts the time zone, so a result of FileTimeFromDos still holds local time.
 */
#include "kirp/dos_time.h"

namespace kirp {

bool DosDateTime(const ce::FILETIME& file_time, std::uint16_t* date, std::uint16_t* time) {
  ce::FILETIME local{};
  ce::SYSTEMTIME st{};
  // The DOS year has 7 bits counted from 1980, so 1980 + 127 = 2107 is the last that fits; on
  // failure neither output is written.
  if (!ce::FileTimeToLocalFileTime(&file_time, &local) || !ce::FileTimeToSystemTime(&local, &st) ||
      st.wYear < 1980 || st.wYear > 2107) {
    return false;
  }
  *date = DosDate(st.wDay, st.wMonth, st.wYear);
  *time = DosTime(st.wSecond, st.wMinute, st.wHour);
  return true;
}

bool FileTimeFromDos(std::uint16_t date, std::uint16_t time, ce::FILETIME* file_time) {
  ce::SYSTEMTIME st{};
  // Date 23073 gives day 1 (23073 % 32), month 1 (721 % 16) and year 45 + 1980 = 2025.
  st.wDay = static_cast<ce::WORD>(date % 32);
  st.wMonth = static_cast<ce::WORD>((date / 32) % 16);
  st.wYear = static_cast<ce::WORD>(date / 512 + 1980);
  st.wSecond = static_cast<ce::WORD>((time % 32) * 2);
  st.wMinute = static_cast<ce::WORD>((time / 32) % 64);
  st.wHour = static_cast<ce::WORD>(time / 2048);
  return ce::SystemTimeToFileTime(&st, file_time) != 0;
}

}  // namespace kirp
