// A SYSTEMTIME from its fields, for tests.
#pragma once
#include "ce/clock.h"

namespace ce::test {

// Each value is narrowed to WORD without a range check. wDayOfWeek is not worked out from the date
// and stays 0, so a test that compares it must set it.
inline SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                 int ms = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

}  // namespace ce::test
