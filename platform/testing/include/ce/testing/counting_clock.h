// A manual clock that counts how often threads other than the test's own
// read it. A thread that waits with a time-out on the clock reads it each time
// it looks whether its time has come, so once it has read the clock twice
// after the test moved it, it has seen the new time and gone on (a time-out
// that was due has fired, a wrong one would have shown):
//
//   clock->Advance(499);
//   ASSERT_TRUE(clock->ReadAgain("the waiter looks at the new time"));
//   EXPECT_EQ(ticks, 0);
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <string_view>
#include <thread>

#include "ce/clock.h"
#include "ce/testing/wait_until.h"

namespace ce::test {

class ReadCountingClock : public ManualClock {
 public:
  using ManualClock::ManualClock;
  std::uint64_t NowMs() override {
    const std::thread::id reader = std::this_thread::get_id(), only = only_.load();
    if (only == std::thread::id{} ? reader != test_thread_ : reader == only) reads_.fetch_add(1);
    return ManualClock::NowMs();
  }
  // From now on counts only the reads of `thread` (the process's other
  // threads, the platform's own among them, may read the clock too).
  void CountOnly(std::thread::id thread) { only_ = thread; }
  int Reads() const { return reads_.load(); }
  // Other threads have read the clock `times` more times from now on.
  ::testing::AssertionResult ReadAgain(std::string_view what, int times = 2) {
    const int from = Reads();
    return WaitUntil([&] { return Reads() >= from + times; }, what);
  }

 private:
  std::thread::id test_thread_ = std::this_thread::get_id();
  std::atomic<int> reads_{0};
  std::atomic<std::thread::id> only_{};
};

}  // namespace ce::test
