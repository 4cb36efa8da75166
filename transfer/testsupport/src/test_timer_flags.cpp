/*
 * Replaces a running clock with state the test controls: StartTimer records the time and wakes
 * FireWhenArmed, which raises the time-out flag itself.
 */
#include "kirp/test_timer_flags.h"

namespace kirp {

void TestTimerFlags::StartTimer(std::uint32_t ms) {
  {
    std::lock_guard g(lock_);
    started_.push_back(ms);
    running_ = true;
    running_ms_ = ms;
  }
  changed_.notify_all();
}

void TestTimerFlags::StopTimer() {
  std::lock_guard g(lock_);
  running_ = false;
}

bool TestTimerFlags::FireWhenArmed(std::uint32_t ms, std::chrono::milliseconds wait) {
  std::unique_lock g(lock_);
  // A timer armed before the call also matches; a stopped one or another duration does not.
  if (!changed_.wait_for(g, wait, [&] { return running_ && running_ms_ == ms; })) return false;
  // Disarming under the lock lets each start fire at most once.
  running_ = false;
  SetTimeoutFlag();
  return true;
}

std::vector<std::uint32_t> TestTimerFlags::Started() {
  std::lock_guard g(lock_);
  return started_;
}

bool TestTimerFlags::Running() {
  std::lock_guard g(lock_);
  return running_;
}

void TestTimerFlags::Waiting() {
  std::lock_guard g(lock_);
  ++waits_;
}

std::uint64_t TestTimerFlags::Waits() {
  std::lock_guard g(lock_);
  return waits_;
}

}  // namespace kirp
