// The two flags that the transfer dialog shares with the transports, and its
// timer 1. The dialog's thread sets the stop flag (Cancel) and, when timer 1
// fires, the time-out flag; the transports, on the transfer thread, start and
// stop timer 1 around their waits and poll both flags. The shell implements
// the timer with its dialog's window timer; tests and window-less peers use a
// timer of their own.
//
// A transport that sleeps until something changes registers a FlagWatcher:
// setting either flag tells it at once, from the thread that set it, so its
// wait ends without looking at the flags again and again. A timer that fires
// only when it is looked at (ClockTimerFlags) says through NextLookMs how
// long a wait may sleep before it must look.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kirp {

class FlagWatcher {
 public:
  // Called on the thread that set a flag; must not call back into the flags.
  virtual void FlagSet() = 0;

 protected:
  ~FlagWatcher() = default;
};

class TransferFlags {
 public:
  virtual ~TransferFlags() = default;

  // Timer 1: fires once after `ms` milliseconds unless stopped; firing sets
  // the time-out flag. Starting it again replaces the earlier time.
  virtual void StartTimer(std::uint32_t ms) = 0;
  virtual void StopTimer() = 0;

  void SetStopFlag() {
    stop_.store(1, std::memory_order_release);
    TellWatcher();
  }
  bool StopFlag() const { return stop_.load(std::memory_order_acquire) != 0; }
  void ClearStopFlag() { stop_.store(0, std::memory_order_release); }

  void SetTimeoutFlag() {
    timeout_.store(1, std::memory_order_release);
    TellWatcher();
  }
  // Virtual so that a timer which fires when it is looked at can set the flag here.
  virtual bool TimeoutFlag() { return timeout_.load(std::memory_order_acquire) != 0; }
  // The time-out flag as it stands, without looking at the timer (for a
  // wait's condition, which runs under the waiter's own lock).
  bool TimeoutFlagRaised() const { return timeout_.load(std::memory_order_acquire) != 0; }
  void ClearTimeoutFlag() { timeout_.store(0, std::memory_order_release); }

  // The transports call this each time the transfer thread goes to wait for
  // the line, the peer or a flag: the point where a test knows that the wait
  // has begun. Does nothing here.
  virtual void Waiting() {}

  // At most how long a wait that watches the flags may sleep, `most` or less:
  // less when timer 1 fires only when it is looked at.
  virtual std::uint32_t NextLookMs(std::uint32_t most) { return most; }

  // The one watcher (null: none). It is never told anything after this call
  // that takes it away has returned.
  void SetWatcher(FlagWatcher* watcher) {
    std::lock_guard<std::mutex> hold(watcher_lock_);
    watcher_ = watcher;
  }

 protected:
  // Sets the time-out flag for the thread that looks at it, telling no one
  // (a timer that fires when looked at: the looker is the waiter itself).
  void RaiseTimeoutFlagQuietly() { timeout_.store(1, std::memory_order_release); }

 private:
  void TellWatcher() {
    std::lock_guard<std::mutex> hold(watcher_lock_);
    if (watcher_ != nullptr) watcher_->FlagSet();
  }

  std::atomic<std::uint16_t> stop_{0};
  std::atomic<std::uint16_t> timeout_{0};
  std::mutex watcher_lock_;
  FlagWatcher* watcher_ = nullptr;
};

}  // namespace kirp
