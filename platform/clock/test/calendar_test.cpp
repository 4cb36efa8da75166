/*
 * Checks the conversions between calendar fields, file times and Unix times against fixed values,
 * without reading a clock. Known dates go through both directions, impossible ones must be refused
 * without touching the output, and a host time must survive the round trip. The tests share no
 * state except the last-error code, which is reset before each refusal.
 */
#include <gtest/gtest.h>

#include "ce/clock.h"
#include "ce/last_error.h"
#include "ce/testing/system_time.h"

namespace {

using ce::test::MakeSystemTime;

// The weekday is kept apart from `st` because it is checked only on the way back, as a result of
// FileTimeToSystemTime.
struct KnownTime {
  ce::SYSTEMTIME st;
  std::uint64_t file_time;
  int day_of_week;
};

TEST(Calendar, KnownFileTimesBothWays) {
  // The 1970 row can be checked by hand: 134774 days after 1601-01-01 are 11644473600 seconds,
  // times 10000000 ticks. Weekdays count from Sunday as 0.
  const KnownTime table[] = {
      {MakeSystemTime(1601, 1, 1), 0, 1},
      {MakeSystemTime(1970, 1, 1), 116444736000000000ull, 4},
      {MakeSystemTime(1980, 1, 1), 119600064000000000ull, 2},
      {MakeSystemTime(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2},
      {MakeSystemTime(2004, 12, 31, 23, 59, 59, 999), 127490111999990000ull, 5},
      {MakeSystemTime(2079, 12, 31, 23, 59, 58), 151157663980000000ull, 0},
  };
  for (const auto& k : table) {
    ce::FILETIME ft;
    ASSERT_TRUE(ce::SystemTimeToFileTime(&k.st, &ft)) << k.st.wYear;
    EXPECT_EQ(ce::FileTimeValue(ft), k.file_time) << k.st.wYear;
    ce::SYSTEMTIME back;
    ASSERT_TRUE(ce::FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, k.st.wYear);
    EXPECT_EQ(back.wMonth, k.st.wMonth);
    EXPECT_EQ(back.wDay, k.st.wDay);
    EXPECT_EQ(back.wHour, k.st.wHour);
    EXPECT_EQ(back.wMinute, k.st.wMinute);
    EXPECT_EQ(back.wSecond, k.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, k.st.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, k.day_of_week) << k.st.wYear;
  }
}

TEST(Calendar, ImpossibleTimesAreRefused) {
  // 2100 is no leap year, being divisible by 100 but not by 400; 2000, tried below, is one. The
  // other rows step just outside a field's range or a month's length.
  const ce::SYSTEMTIME bad[] = {
      MakeSystemTime(2005, 2, 31),        MakeSystemTime(2100, 2, 29),          MakeSystemTime(2005, 13, 1),
      MakeSystemTime(2005, 0, 1),         MakeSystemTime(2005, 1, 0),           MakeSystemTime(2005, 4, 31),
      MakeSystemTime(1600, 12, 31),       MakeSystemTime(2005, 1, 1, 24),       MakeSystemTime(2005, 1, 1, 0, 60),
      MakeSystemTime(2005, 1, 1, 0, 0, 60), MakeSystemTime(2005, 1, 1, 0, 0, 0, 1000),
  };
  for (const auto& st : bad) {
    // The 7s show whether a refused call wrote to its output, and clearing the last error keeps
    // the previous row's code from passing for this one's.
    ce::FILETIME ft{7, 7};
    ce::SetLastError(0);
    EXPECT_FALSE(ce::SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ft.dwLowDateTime, 7u);
  }
  ce::SYSTEMTIME leap = MakeSystemTime(2000, 2, 29);
  ce::FILETIME ft;
  EXPECT_TRUE(ce::SystemTimeToFileTime(&leap, &ft));
  // With the top bit set the value would be negative as a signed number, and the conversion must
  // refuse it.
  ce::FILETIME too_big = ce::MakeFileTime(0x8000000000000000ull);
  ce::SYSTEMTIME st;
  EXPECT_FALSE(ce::FileTimeToSystemTime(&too_big, &st));
}

TEST(Calendar, HostTimesRoundTrip) {
  ce::FILETIME ft = ce::FileTimeFromUnix(1109931630, 123456700);  // 2005-03-04 10:20:30.1234567 UTC
  ce::SYSTEMTIME st;
  ASSERT_TRUE(ce::FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wYear, 2005);
  EXPECT_EQ(st.wHour, 10);
  EXPECT_EQ(st.wMilliseconds, 123);
  std::int64_t s, ns;
  // The nanoseconds come back exactly because 123456700 is a multiple of 100, which is 1234567
  // whole ticks. Milliseconds are cut off, not rounded.
  ce::UnixFromFileTime(ft, &s, &ns);
  EXPECT_EQ(s, 1109931630);
  EXPECT_EQ(ns, 123456700);
  EXPECT_EQ(ce::FileTimeValue(ce::FileTimeFromUnix(-11644473601LL, 0)), 0u);  // before 1601: clamped
}

}  // namespace
