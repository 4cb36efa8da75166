// Calendar helpers shared by the clock service's sources.
#pragma once
#include <cstdint>

#include "ce/clock.h"

namespace ce {

int DaysInMonth(int year, int month);
// Year 1601..30827, a real date, hour < 24, minute and second < 60, ms < 1000.
bool IsValidSystemTime(const SYSTEMTIME& st);
// value + delta_ticks when the result stays a valid file time.
bool ShiftFileTime(std::uint64_t value, std::int64_t delta_ticks, std::uint64_t* out);

}  // namespace ce
