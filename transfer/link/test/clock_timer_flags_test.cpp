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

}  // namespace
}  // namespace kirp
