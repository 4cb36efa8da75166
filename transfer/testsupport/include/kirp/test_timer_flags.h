// Transfer flags for tests: timer 1 never fires by itself; the test fires it
// when the transfer thread has armed it, as the dialog's timer would. The
// waits a transport has gone into are counted, so that a test acts on a
// waiting transport when Waits() has grown.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kirp/transfer_flags.h"

namespace kirp {

class TestTimerFlags : public TransferFlags {
 public:
  void StartTimer(std::uint32_t ms) override;
  void StopTimer() override;

  // Waits until timer 1 runs with `ms` milliseconds, then fires it (sets the
  // time-out flag). False when it was not armed so within `wait`.
  bool FireWhenArmed(std::uint32_t ms, std::chrono::milliseconds wait = std::chrono::seconds(10));
  // Every time timer 1 was started, in order.
  std::vector<std::uint32_t> Started();
  bool Running();

  void Waiting() override;
  // How many times a transport has gone to wait so far.
  std::uint64_t Waits();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::uint32_t> started_;
  bool running_ = false;
  std::uint32_t running_ms_ = 0;
  std::uint64_t waits_ = 0;
};

}  // namespace kirp
