// Waits, in real time, until a condition that another thread or process
// brings about holds: a window shows, a file appears, a process ends. The
// answer fails the test with what never held:
//
//   ASSERT_TRUE(ce::test::WaitUntil([&] { return Exists(file); }, "the log is written"));
//
// For the test's side of things that run on their own (a driver's thread, a
// device host, a program started with RunningTool); never to time what the
// code under test does, and never in place of a point the test can wait on
// (a clock's sleepers, an event). Looks often at first, then every 10 ms.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace ce::test {

template <class Condition>
::testing::AssertionResult WaitUntil(Condition condition, std::string_view what,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + limit;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (condition()) return ::testing::AssertionSuccess();
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
  if (condition()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "never held within " << limit.count() << " ms: " << what;
}

}  // namespace ce::test
