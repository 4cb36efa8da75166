// The process's one clock: tick counts, sleeps and the time base of waits.
#include "ce/clock.h"

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ce {

namespace {

// Milliseconds of the host's monotonic clock. Every process of the machine
// sees the same count, as the terminal's processes see one tick count.
class RealClock : public Clock {
 public:
  std::uint64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  }
  void SleepMs(DWORD ms) override {
    if (ms == 0) {
      std::this_thread::yield();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  // Waiters also look again for what nobody signals (an owner that died).
  std::chrono::milliseconds WaitSlice() override { return std::chrono::milliseconds(20); }
};

RealClock g_real_clock;
std::atomic<Clock*> g_clock{nullptr};
std::mutex g_clock_lock;

// Clocks that were ever set stay alive: a thread may still be inside one when
// a test puts another in its place.
std::vector<std::shared_ptr<Clock>>& KeptClocks() {
  static auto* kept = new std::vector<std::shared_ptr<Clock>>;
  return *kept;
}

}  // namespace

struct ManualClock::State {
  std::mutex lock;
  std::condition_variable changed;
  std::uint64_t now = 0;
  int sleepers = 0;
};

ManualClock::ManualClock(std::uint64_t start_ms) : state_(std::make_shared<State>()) { state_->now = start_ms; }

std::uint64_t ManualClock::NowMs() {
  std::lock_guard g(state_->lock);
  return state_->now;
}

void ManualClock::SleepMs(DWORD ms) {
  std::unique_lock g(state_->lock);
  if (ms == 0) return;
  const std::uint64_t until = state_->now + ms;
  ++state_->sleepers;
  state_->changed.notify_all();
  state_->changed.wait(g, [&] { return state_->now >= until; });
  --state_->sleepers;
  state_->changed.notify_all();
}

void ManualClock::Advance(std::uint64_t ms) {
  std::lock_guard g(state_->lock);
  state_->now += ms;
  state_->changed.notify_all();
}

int ManualClock::Sleepers() {
  std::lock_guard g(state_->lock);
  return state_->sleepers;
}

Clock& TheClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : g_real_clock;
}

void SetClockForTest(std::shared_ptr<Clock> clock) {
  std::lock_guard g(g_clock_lock);
  if (clock) KeptClocks().push_back(clock);
  g_clock.store(clock.get(), std::memory_order_release);
}

DWORD GetTickCount() { return static_cast<DWORD>(TheClock().NowMs()); }

void Sleep(DWORD ms) { TheClock().SleepMs(ms); }

}  // namespace ce
