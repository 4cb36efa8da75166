// A minimal process clock used only while the clock service is not part of
// the build (see CMakeLists.txt): ticks, sleeps and the manual test clock.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ce/clock.h"

namespace ce {

namespace {

// Supplies the process clock behind GetTickCount and Sleep. Both go through TheClock, which
// returns a steady_clock based clock unless SetClockForTest has installed another. A ManualClock
// moves only through Advance, which wakes the threads waiting in its SleepMs to check their wake
// time again. Its state has its own mutex, while g_lock guards the choice of clock.
class RealClock : public Clock {
 public:
  std::uint64_t NowMs() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void SleepMs(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::chrono::milliseconds WaitSlice() override { return std::chrono::milliseconds(50); }
};

std::mutex g_lock;
std::shared_ptr<Clock> g_clock;

}  // namespace

struct ManualClock::State {
  std::mutex m;
  std::condition_variable cv;
  std::uint64_t now = 0;
  int sleepers = 0;
};

ManualClock::ManualClock(std::uint64_t start_ms) : state_(std::make_shared<State>()) { state_->now = start_ms; }

std::uint64_t ManualClock::NowMs() {
  std::lock_guard g(state_->m);
  return state_->now;
}

void ManualClock::SleepMs(DWORD ms) {
  std::unique_lock g(state_->m);
  std::uint64_t until = state_->now + ms;
  // Counted under the lock that fixed until, so an Advance made after Sleepers shows this thread
  // counts towards its wait. From 100, SleepMs(50) ends once the clock reaches 150.
  ++state_->sleepers;
  state_->cv.wait(g, [&] { return state_->now >= until; });
  --state_->sleepers;
}

void ManualClock::Advance(std::uint64_t ms) {
  {
    std::lock_guard g(state_->m);
    state_->now += ms;
  }
  state_->cv.notify_all();
}

int ManualClock::Sleepers() {
  std::lock_guard g(state_->m);
  return state_->sleepers;
}

Clock& TheClock() {
  std::lock_guard g(g_lock);
  if (!g_clock) g_clock = std::make_shared<RealClock>();
  return *g_clock;
}

void SetClockForTest(std::shared_ptr<Clock> clock) {
  std::lock_guard g(g_lock);
  g_clock = clock ? std::move(clock) : std::make_shared<RealClock>();
}

// The cast wraps after 2^32 ms, about 49.7 days, so intervals need unsigned subtraction.
DWORD GetTickCount() { return static_cast<DWORD>(TheClock().NowMs()); }
void Sleep(DWORD ms) { TheClock().SleepMs(ms); }

}  // namespace ce
