/*
 * Checks setting and reading the terminal's clock, its time zone, and the cases where setting is
 * refused. Each test works in a temporary terminal, so the offsets and zone settings it stores
 * stay out of the other tests. Since the clock keeps running, times are compared as a small
 * non-negative difference in seconds, while a refusal is proved by the stored offset staying the
 * same.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ce/clock.h"
#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/testing/system_time.h"
#include "ce/testing/temp_terminal.h"

namespace {

using ce::test::MakeSystemTime;

// Whole seconds since 1601; the fraction is dropped from both sides of a comparison.
std::int64_t Seconds(const ce::SYSTEMTIME& st) {
  ce::FILETIME ft;
  EXPECT_TRUE(ce::SystemTimeToFileTime(&st, &ft));
  return static_cast<std::int64_t>(ce::FileTimeValue(ft) / 10000000);
}

// The clock runs on while the test does; a minute is far more than any test
// takes between setting it and reading it back.
constexpr std::int64_t kSlack = 60;

TEST(WallClock, SetSystemTimeHoldsForEveryProcessOfTheTerminal) {
  ce::test::TempTerminal term;
  const ce::SYSTEMTIME target = MakeSystemTime(2005, 3, 4, 10, 20, 30);
  pid_t child = ::fork();
  // The child leaves through _exit so that it runs neither the destructor of `term` nor the test
  // runner's own shutdown. Its exit code carries the result to the parent, which then reads a
  // clock it did not set itself.
  if (child == 0) ::_exit(ce::SetSystemTime(&target) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ce::SYSTEMTIME now;
  ce::GetSystemTime(&now);
  std::int64_t diff = Seconds(now) - Seconds(target);
  EXPECT_GE(diff, 0);
  EXPECT_LT(diff, kSlack);
}

TEST(WallClock, LocalTimeFollowsTheZoneBias) {
  ce::test::TempTerminal term;
  term.SetConf("tz_bias", "-540");  // nine hours east of UTC
  term.SetConf("tz_name", "Tokyo Standard Time");
  EXPECT_EQ(ce::TimeZoneBiasMinutes(), -540);
  EXPECT_EQ(ce::TimeZoneName(), u"Tokyo Standard Time");
  const ce::SYSTEMTIME local = MakeSystemTime(2005, 3, 4, 9, 0, 0);
  // 09:00 local with a bias of -540 is 00:00 UTC, the value `d_utc` is measured from.
  ASSERT_TRUE(ce::SetLocalTime(&local));
  ce::SYSTEMTIME utc, loc;
  ce::GetSystemTime(&utc);
  ce::GetLocalTime(&loc);
  std::int64_t d_utc = Seconds(utc) - Seconds(MakeSystemTime(2005, 3, 4, 0, 0, 0));
  std::int64_t d_loc = Seconds(loc) - Seconds(local);
  EXPECT_GE(d_utc, 0);
  EXPECT_LT(d_utc, kSlack);
  EXPECT_GE(d_loc, 0);
  EXPECT_LT(d_loc, kSlack);

  ce::FILETIME ft, lft, back;
  ce::SYSTEMTIME noon = MakeSystemTime(2005, 3, 4, 12, 0, 0);
  ASSERT_TRUE(ce::SystemTimeToFileTime(&noon, &ft));
  ASSERT_TRUE(ce::FileTimeToLocalFileTime(&ft, &lft));
  ce::SYSTEMTIME st;
  ASSERT_TRUE(ce::FileTimeToSystemTime(&lft, &st));
  // 12:00 UTC plus nine hours.
  EXPECT_EQ(st.wHour, 21);
  ASSERT_TRUE(ce::LocalFileTimeToFileTime(&lft, &back));
  EXPECT_EQ(ce::FileTimeValue(back), ce::FileTimeValue(ft));
  EXPECT_EQ(ce::TimeZoneName(), u"Tokyo Standard Time");
}

TEST(WallClock, RefusalsLeaveTheClockAlone) {
  ce::test::TempTerminal term;
  const ce::SYSTEMTIME good = MakeSystemTime(2004, 6, 1, 8, 0, 0);
  ASSERT_TRUE(ce::SetSystemTime(&good));
  // The clock must have been set once, so that there is a stored offset to compare with at the
  // end.
  const std::string offset = ce::Terminal::Current().Conf().Get("clock_offset_ms", "");
  ASSERT_FALSE(offset.empty());

  // An impossible date fails in the conversion, before the lock or the stored offset is looked at.
  const ce::SYSTEMTIME feb31 = MakeSystemTime(2005, 2, 31, 0, 0, 0);
  EXPECT_FALSE(ce::SetLocalTime(&feb31));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(ce::SetSystemTime(&feb31));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);

  // From here the dates are valid, so only the lock can cause the refusal, and it must do so for
  // both setters.
  term.SetConf("clock_locked", "1");
  const ce::SYSTEMTIME other = MakeSystemTime(2010, 1, 1, 0, 0, 0);
  EXPECT_FALSE(ce::SetSystemTime(&other));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ce::SetLocalTime(&other));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ce::Terminal::Current().Conf().Get("clock_offset_ms", ""), offset);
}

}  // namespace
