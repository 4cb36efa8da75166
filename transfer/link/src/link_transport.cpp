/*
 * Turns the shared flags into recorded failures and arms timer 1 for a receive or a frame body.
 */
#include "kirp/link_transport.h"

namespace kirp {

int LinkTransport::TakeStop() {
  if (!flags_->StopFlag()) return 0;
  flags_->ClearStopFlag();
  return Fail(kStatusKeyStop);
}

int LinkTransport::TakeTimeoutOrStop() {
  // The time-out goes first; with both flags set, the stop flag stays for the next check.
  if (flags_->TimeoutFlag()) {
    flags_->ClearTimeoutFlag();
    return Fail(kStatusTimeOut);
  }
  return TakeStop();
}

void LinkTransport::StartTimerOfKind(int kind) {
  flags_->ClearTimeoutFlag();
  std::uint32_t ms = 0;
  if (kind == kTimeoutReceive && settings_->link.receive_wait > 0) {
    ms = static_cast<std::uint32_t>(settings_->link.receive_wait) * 1000u;
  } else if (kind == kTimeoutFrameBody) {
    ms = kFrameBodyTimeoutMs;
  }
  if (ms != 0) {
    flags_->StartTimer(ms);
  } else {
    flags_->StopTimer();
  }
}

}  // namespace kirp
