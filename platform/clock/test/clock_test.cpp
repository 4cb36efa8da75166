/*
 * Drives tick counts and sleeps with a hand-moved clock, so the results do not depend on real
 * elapsed time. Each test installs its own clock for the whole process, and the fixture puts the
 * real one back afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ce/clock.h"

namespace {

class ManualClockTest : public ::testing::Test {
 protected:
  void TearDown() override { ce::SetClockForTest(nullptr); }
};

// A sleeper is counted under the same lock that fixes its wake-up time, so once this returns a
// later Advance counts towards the sleep.
void WaitForSleepers(ce::ManualClock& clock, int n) {
  while (clock.Sleepers() != n) std::this_thread::yield();
}

TEST_F(ManualClockTest, SleepEndsOnlyWhenTheClockHasMovedFarEnough) {
  auto clock = std::make_shared<ce::ManualClock>(1000);
  ce::SetClockForTest(clock);
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    ce::Sleep(500);
    woke = true;
  });
  WaitForSleepers(*clock, 1);
  // 1000 + 499 is one short of the wake-up time 1500; the next step reaches it.
  clock->Advance(499);
  EXPECT_FALSE(woke.load());
  EXPECT_EQ(clock->Sleepers(), 1);
  clock->Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke.load());
  EXPECT_EQ(clock->Sleepers(), 0);
  EXPECT_EQ(ce::GetTickCount(), 1500u);
  ce::Sleep(0);  // returns at once
}

TEST_F(ManualClockTest, TickCountWrapsAt32Bits) {
  auto clock = std::make_shared<ce::ManualClock>(0xFFFFFFF0ull);
  ce::SetClockForTest(clock);
  ce::DWORD before = ce::GetTickCount();
  EXPECT_EQ(before, 0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, whose low 32 bits are 0x10.
  clock->Advance(0x20);
  ce::DWORD after = ce::GetTickCount();
  EXPECT_EQ(after, 0x10u);
  EXPECT_EQ(static_cast<ce::DWORD>(after - before), 0x20u);  // differences stay right across the wrap
  EXPECT_EQ(ce::TheClock().NowMs(), 0x100000010ull);
}

TEST_F(ManualClockTest, RealClockComesBackAndNeverGoesBack) {
  ce::SetClockForTest(std::make_shared<ce::ManualClock>(5));
  // Without this reset the Sleep below would block for good, as nobody advances the manual clock.
  ce::SetClockForTest(nullptr);
  std::uint64_t a = ce::TheClock().NowMs();
  ce::Sleep(1);
  std::uint64_t b = ce::TheClock().NowMs();
  EXPECT_GE(b, a);
  EXPECT_GT(a, 5u);
}

}  // namespace
