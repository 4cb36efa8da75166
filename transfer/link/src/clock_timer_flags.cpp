/*
 * Keeps timer 1 as a deadline on the clock: StartTimer stores it, and the first TimeoutFlag call
 * at or after that time raises the flag.
 */
#include "kirp/clock_timer_flags.h"

#include <algorithm>

#include "ce/clock.h"

namespace kirp {

void ClockTimerFlags::StartTimer(std::uint32_t ms) {
  // Stored before armed_, so that a look that sees a fresh arming finds its deadline.
  deadline_ms_ = ce::TheClock().NowMs() + ms;
  armed_ = true;
}

void ClockTimerFlags::StopTimer() { armed_ = false; }

bool ClockTimerFlags::TimeoutFlag() {
  if (armed_ && ce::TheClock().NowMs() >= deadline_ms_) {
    armed_ = false;  // fires once
    RaiseTimeoutFlagQuietly();
  }
  return TransferFlags::TimeoutFlag();
}

std::uint32_t ClockTimerFlags::NextLookMs(std::uint32_t most) {
  if (!armed_) return most;
  const std::uint64_t now = ce::TheClock().NowMs();
  const std::uint64_t deadline = deadline_ms_;
  return deadline <= now ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(most, deadline - now));
}

}  // namespace kirp
