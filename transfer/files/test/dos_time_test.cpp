// DOS dates and times: local time on the way in, calendar fields as they are
// on the way back.
#include "kirp/dos_time.h"

#include <gtest/gtest.h>

#include "ce/testing/system_time.h"
#include "kirp/scratch_terminal.h"

namespace kirp {
namespace {

TEST(DosTimeTest, RoundTripInAZoneEastOfUtc) {
  ScratchTerminal terminal;
  terminal.SetConf("tz_bias", "-540");  // UTC+9
  // 14:31:59 local on 6 August 2005 is 05:31:59 UTC.
  const ce::SYSTEMTIME utc = ce::test::MakeSystemTime(2005, 8, 6, 5, 31, 59);
  ce::FILETIME file_time{};
  ASSERT_TRUE(ce::SystemTimeToFileTime(&utc, &file_time));

  std::uint16_t date = 0, time = 0;
  ASSERT_TRUE(DosDateTime(file_time, &date, &time));
  EXPECT_EQ(date, 6 + 8 * 32 + (2005 - 1980) * 512);
  EXPECT_EQ(time, 14 * 2048 + 31 * 32 + 29);

  // Back: the calendar fields as they are, no zone conversion, two-second steps.
  ce::FILETIME back{};
  ASSERT_TRUE(FileTimeFromDos(date, time, &back));
  ce::SYSTEMTIME st{};
  ASSERT_TRUE(ce::FileTimeToSystemTime(&back, &st));
  EXPECT_EQ(st.wYear, 2005);
  EXPECT_EQ(st.wMonth, 8);
  EXPECT_EQ(st.wDay, 6);
  EXPECT_EQ(st.wHour, 14);
  EXPECT_EQ(st.wMinute, 31);
  EXPECT_EQ(st.wSecond, 58);

  // Second 31 is stored as 15 two-second steps: 30.
  EXPECT_EQ(DosTime(31, 7, 14), 14 * 2048 + 7 * 32 + 15);
  ASSERT_TRUE(FileTimeFromDos(DosDate(6, 8, 2005), DosTime(31, 7, 14), &back));
  ASSERT_TRUE(ce::FileTimeToSystemTime(&back, &st));
  EXPECT_EQ(st.wSecond, 30);

  // A date that does not exist gives no file time.
  EXPECT_FALSE(FileTimeFromDos(DosDate(31, 2, 2005), 0, &back));
  EXPECT_FALSE(FileTimeFromDos(DosDate(1, 13, 2005), 0, &back));
}

}  // namespace
}  // namespace kirp
