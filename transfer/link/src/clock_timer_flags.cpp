#include "kirp/clock_timer_flags.h"

#include "ce/clock.h"

namespace kirp {

void ClockTimerFlags::StartTimer(std::uint32_t ms) {
  deadline_ms_ = ce::TheClock().NowMs() + ms;
  armed_ = true;
}

void ClockTimerFlags::StopTimer() { armed_ = false; }

bool ClockTimerFlags::TimeoutFlag() {
  if (armed_ && ce::TheClock().NowMs() >= deadline_ms_) {
    armed_ = false;  // fires once
    SetTimeoutFlag();
  }
  return TransferFlags::TimeoutFlag();
}

}  // namespace kirp
