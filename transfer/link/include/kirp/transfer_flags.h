// The two flags that the transfer dialog shares with the transports, and its
// timer 1. The dialog's thread sets the stop flag (Cancel) and, when timer 1
// fires, the time-out flag; the transports, on the transfer thread, start and
// stop timer 1 around their waits and poll both flags. The shell implements
// the timer with its dialog's window timer; tests and window-less peers use a
// timer of their own.
#pragma once
#include <atomic>
#include <cstdint>

namespace kirp {

class TransferFlags {
 public:
  virtual ~TransferFlags() = default;

  // Timer 1: fires once after `ms` milliseconds unless stopped; firing sets
  // the time-out flag. Starting it again replaces the earlier time.
  virtual void StartTimer(std::uint32_t ms) = 0;
  virtual void StopTimer() = 0;

  void SetStopFlag() { stop_.store(1, std::memory_order_release); }
  bool StopFlag() const { return stop_.load(std::memory_order_acquire) != 0; }
  void ClearStopFlag() { stop_.store(0, std::memory_order_release); }

  void SetTimeoutFlag() { timeout_.store(1, std::memory_order_release); }
  // Virtual so that a timer which fires when it is looked at can set the flag here.
  virtual bool TimeoutFlag() { return timeout_.load(std::memory_order_acquire) != 0; }
  void ClearTimeoutFlag() { timeout_.store(0, std::memory_order_release); }

  // The transports call this each time the transfer thread goes to wait for
  // the line, the peer or a flag: the point where a test knows that the wait
  // has begun. Does nothing here.
  virtual void Waiting() {}

 private:
  std::atomic<std::uint16_t> stop_{0};
  std::atomic<std::uint16_t> timeout_{0};
};

}  // namespace kirp
