#include "kirp/clock_timer_flags.h"

#include <gtest/gtest.h>

#include <memory>

#include "ce/clock.h"

namespace kirp {
namespace {

TEST(ClockTimerFlags, FiresOnceAfterTheArmedTime) {
  auto clock = std::make_shared<ce::ManualClock>(1000);
  ce::SetClockForTest(clock);
  ClockTimerFlags flags;
  EXPECT_FALSE(flags.TimeoutFlag());
  flags.StartTimer(30000);
  clock->Advance(29999);
  EXPECT_FALSE(flags.TimeoutFlag());
  clock->Advance(1);
  EXPECT_TRUE(flags.TimeoutFlag());
  flags.ClearTimeoutFlag();
  clock->Advance(60000);
  EXPECT_FALSE(flags.TimeoutFlag()) << "a timer fires once";

  flags.StartTimer(10);
  flags.StopTimer();
  clock->Advance(100);
  EXPECT_FALSE(flags.TimeoutFlag()) << "a stopped timer never fires";

  flags.StartTimer(50);
  flags.StartTimer(500);  // starting again replaces the time
  clock->Advance(100);
  EXPECT_FALSE(flags.TimeoutFlag());
  ce::SetClockForTest(nullptr);
}

TEST(ClockTimerFlags, AWaitSleepsNoLongerThanTheArmedTimeLeft) {
  auto clock = std::make_shared<ce::ManualClock>(1000);
  ce::SetClockForTest(clock);
  ClockTimerFlags flags;
  EXPECT_EQ(flags.NextLookMs(20), 20u);  // not armed: as long as the wait likes
  flags.StartTimer(30);
  EXPECT_EQ(flags.NextLookMs(20), 20u);
  clock->Advance(25);
  EXPECT_EQ(flags.NextLookMs(20), 5u);
  clock->Advance(5);
  EXPECT_EQ(flags.NextLookMs(20), 0u);  // due: look now
  flags.StopTimer();
  EXPECT_EQ(flags.NextLookMs(20), 20u);
  ce::SetClockForTest(nullptr);
}

// Who sleeps on the flags is told when either is set, from the thread that
// sets it, and no longer once it has gone; a timer that fires as it is
// looked at tells no one (the looker is the waiter).
TEST(TransferFlagsWatcher, IsToldOfEachFlagSetUntilItGoes) {
  struct Counting : FlagWatcher {
    int told = 0;
    void FlagSet() override { ++told; }
  } watcher;
  struct Case {
    const char* what;
    void (*set)(TransferFlags&);
  };
  const Case cases[] = {
      {"Cancel", [](TransferFlags& f) { f.SetStopFlag(); }},
      {"timer 1", [](TransferFlags& f) { f.SetTimeoutFlag(); }},
  };
  for (const Case& c : cases) {
    ClockTimerFlags flags;
    watcher.told = 0;
    flags.SetWatcher(&watcher);
    c.set(flags);
    EXPECT_EQ(watcher.told, 1) << c.what;
    flags.SetWatcher(nullptr);
    c.set(flags);
    EXPECT_EQ(watcher.told, 1) << c.what << " after the watcher went";
  }

  auto clock = std::make_shared<ce::ManualClock>(1000);
  ce::SetClockForTest(clock);
  ClockTimerFlags flags;
  watcher.told = 0;
  flags.SetWatcher(&watcher);
  flags.StartTimer(10);
  clock->Advance(10);
  EXPECT_TRUE(flags.TimeoutFlag());
  EXPECT_TRUE(flags.TimeoutFlagRaised());
  EXPECT_EQ(watcher.told, 0);
  flags.SetWatcher(nullptr);
  ce::SetClockForTest(nullptr);
}

}  // namespace
}  // namespace kirp
