// Serving the host's commands on the terminal itself: its clock, disk
// information, the display, the buzzer and the identity.
#include <cstdlib>

#include "ce/clock.h"
#include "ce/testing/system_time.h"
#include "kirp/frame.h"
#include "transfer_fixture.h"

namespace kirp::test {
namespace {

// Each test plays the host against a terminal running on its own thread and checks the reply on
// the link as well as its effect on the clock or the dialog. Commands that may be refused go
// through ServeOne, which opens a session for each and gives 0 or the status of the terminal's
// EndIndication. The second test keeps one session open for a row of commands, so each of them
// must leave the terminal ready for the next.
class ServeSystemTest : public TransferFixture {};

// A FILETIME counts units of 100 ns, so dividing by 10,000,000 gives whole seconds. The callers
// use just the difference of two results.
std::int64_t Seconds(const ce::SYSTEMTIME& st) {
  ce::FILETIME ft{};
  EXPECT_TRUE(ce::SystemTimeToFileTime(&st, &ft));
  return static_cast<std::int64_t>(ce::FileTimeValue(ft) / 10000000);
}

TEST_F(ServeSystemTest, TheHostSetsTheClockOnlyToADateAndTimeThatExist) {
  struct Row {
    TimeRecord time;
    std::uint16_t status;
  };
  // The fields run day, month, year, second, minute, hour. The last row breaks date and time at
  // once, month 13 and second 60, and expects 0x0116 instead of the 0x0117 or 0x0118 of a single
  // fault.
  const std::vector<Row> rows = {
      {{31, 2, 2005, 0, 0, 12}, 0x0117},  // within 1 to 31, but February has no 31st: the clock refuses it
      {{1, 13, 2005, 0, 0, 12}, 0x0117},
      {{0, 12, 2005, 0, 0, 12}, 0x0117},
      {{1, 12, 2080, 0, 0, 12}, 0x0117},
      {{1, 12, 2005, 0, 0, 24}, 0x0118},
      {{1, 12, 2005, 0, 60, 12}, 0x0118},
      {{1, 13, 2005, 60, 0, 12}, 0x0116},
  };
  ce::SYSTEMTIME before{};
  ce::GetLocalTime(&before);
  for (const Row& row : rows) {
    EXPECT_EQ(ServeOne([&] { return host_.TimeSet(row.time); }), row.status)
        << int(row.time.day) << "." << int(row.time.month) << " " << int(row.time.hour);
  }
  ce::SYSTEMTIME after{};
  ce::GetLocalTime(&after);
  // The clock runs on while the sessions of the rows take place, hence a margin and not equality.
  EXPECT_LT(std::llabs(Seconds(after) - Seconds(before)), 60) << "the clock was not touched";

  EXPECT_EQ(ServeOne([&] { return host_.TimeSet({28, 2, 2005, 30, 59, 23}); }), 0);
  ce::GetLocalTime(&after);
  EXPECT_LT(std::llabs(Seconds(after) - Seconds(ce::test::MakeSystemTime(2005, 2, 28, 23, 59, 30))), 60);

  // Locked after the successful setting above. The date below exists, so the lock alone can cause
  // the refusal.
  terminal_.SetConf("clock_locked", "1");
  EXPECT_EQ(ServeOne([&] { return host_.TimeSet({1, 3, 2006, 0, 0, 0}); }), 0x0116) << "a clock that may not be set";
}

TEST_F(ServeSystemTest, TimeDiskDisplayBuzzerAndIdentityAreAnswered) {
  terminal_.SetConf("space.\\.total", "123456789");
  terminal_.SetConf("space.\\.free", "23456789");
  OpenSession();

  const vanto::Reply time = host_.TimeGet();
  ASSERT_TRUE(time.Answered()) << host_.Error();
  const auto got = UnpackTime(time.answer->data);
  ASSERT_TRUE(got);
  ce::SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  EXPECT_LT(std::llabs(Seconds(now) - Seconds(ce::test::MakeSystemTime(got->year, got->month, got->day, got->hour,
                                                                         got->minute, got->second))),
            5);
  EXPECT_EQ(dialog_.Field(kFieldFunction), "(Get Sys.Time:VANTO <-- HOST)");

  const vanto::Reply disk = host_.DiskInfo('c');  // \Windows is on the root's store
  ASSERT_TRUE(disk.Answered());
  // Both sides are packed so that the records compare as bytes. The third field is 0 for a store
  // that is there and 2 for a missing card.
  EXPECT_EQ(PackDiskInfo(*UnpackDiskInfo(disk.answer->data)), PackDiskInfo({123456789, 23456789, 0}));
  const vanto::Reply card = host_.DiskInfo('D');  // no storage card
  ASSERT_TRUE(card.Answered());
  EXPECT_EQ(PackDiskInfo(*UnpackDiskInfo(card.answer->data)), PackDiskInfo({0, 0, 2}));

  // 30 bytes are shown, never half a character: "ｱ" is one byte, "表" two.
  const std::string text = std::string(29, 'x') + "\x95\x5C" + "more";
  // The two-byte character would fill bytes 30 and 31, so a cut at 30 must drop it whole and leave
  // 29.
  ASSERT_TRUE(host_.Display(text).Answered());
  EXPECT_EQ(dialog_.Field(kFieldMessage), std::string(29, 'x'));
  ASSERT_TRUE(host_.Display("Hello \xB1").Answered());
  EXPECT_EQ(dialog_.Field(kFieldMessage), "Hello ｱ");

  ASSERT_TRUE(host_.Buzzer().Answered());
  EXPECT_EQ(dialog_.Field(kFieldFunction), "( Beep : VANTO <----- HOST )");

  const auto id = host_.AskIdentity();
  ASSERT_TRUE(id) << host_.Error();
  EXPECT_EQ(id->protocol_version, '1');
  EXPECT_EQ(std::string(id->target_id.begin(), id->target_id.end()), "603");
  EXPECT_EQ(id->letter, 'W');
  EXPECT_EQ(std::string(id->information.begin(), id->information.end()), "ORVIK JQ-603 DEV");
  EXPECT_EQ(EndSession().exit_code, 0);
  // The beep's "100" comes after its answer: read once the run is over.
  EXPECT_EQ(dialog_.Field(kFieldPercent), "100");

  // A drive that is no letter is refused and ends the session, while the absent card under D above
  // got an ordinary answer.
  EXPECT_EQ(ServeOne([&] { return host_.DiskInfo('5'); }), 0x0107);
}

}  // namespace
}  // namespace kirp::test
