// Transfer flags whose timer 1 runs on the platform's clock, for a transfer
// without a transfer dialog (peers and tests): the timer fires when the
// transfer thread polls the time-out flag after the armed time has passed.
#pragma once
#include <atomic>
#include <cstdint>

#include "kirp/transfer_flags.h"

namespace kirp {

class ClockTimerFlags : public TransferFlags {
 public:
  void StartTimer(std::uint32_t ms) override;
  void StopTimer() override;
  bool TimeoutFlag() override;
  std::uint32_t NextLookMs(std::uint32_t most) override;

 private:
  std::atomic<bool> armed_{false};
  std::atomic<std::uint64_t> deadline_ms_{0};
};

}  // namespace kirp
