// The vertical-sync interrupt thread and the exports that start, stop and
// steer it, the waits for a frame boundary and the frame-timing input.
#include "ce/clock.h"
#include "ce/interrupts.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "layer.h"

namespace imager {

namespace {

constexpr int kResumeAttempts = 5;
constexpr DWORD kBoundaryWaitMs = 1000;
constexpr DWORD kStopWaitMs = 100;

bool Pin4High() { return (Read(kGpio, kPinLevels) & kPin4) != 0; }

// Whether an interrupt comes at a moment this layer's sensor handles: the
// MT9V022 outside its down time, the IC Media sensor within it.
bool HandledNow() { return IsIcMedia() ? InDownTime() == 1 : InDownTime() == 0; }

void StartTransfer() {
  LayerState& s = State();
  Write(kDma, kDcsr, 0);
  Write(kDma, kDdadr, s.armed_chain);
  SetBits(kDma, kDcsr, kDcsrRun);
}

void CallLineData() {
  if (Callback cb = State().line_callback.load()) cb();
}

// The IC Media sensor's start after power-up and the writes of 0x1D and 0x1C.
void SequenceStart() {
  Write(kBoard, kCapture, 0);
  Acknowledge();
  StartTransfer();
  Write(kBoard, kCapture, 1);
  ce::InterruptDone(kVsyncSysintr);
  State().write_sequence = 0;
}

// A power-down asked for at a frame boundary: done first, then told.
void PowerDownAtBoundary() {
  LayerState& s = State();
  Write(kBoard, kCapture, 0);
  Write(kGpio, kPinClear, kPin23);
  PowerDown();
  Write(kDma, kDcsr, 0);
  s.capture_armed = 0;
  PendingWord().store(0);
  if (s.power_down_signal_wanted.exchange(0)) ce::SetEvent(s.vsync_wait_event);
}

DWORD VsyncThread() {
  LayerState& s = State();
  for (;;) {
    // A stop asked while a callback ran had its signal taken by the clearing
    // wait after the callback: the flag is looked at before waiting again.
    if (s.thread_exit) return 0;
    const DWORD timeout = !IsIcMedia() && s.vsync_disabled ? ce::INFINITE : s.vsync_wait;
    const DWORD r = ce::WaitForSingleObject(s.interrupt_event, timeout);
    if (r == ce::WAIT_TIMEOUT) {
      if (!s.line_data_disabled && CurrentlyCapturing()) CallLineData();
      continue;
    }
    if (r != ce::WAIT_OBJECT_0) return 0;  // the event is gone: nothing more to serve
    if (IsIcMedia() && s.write_sequence == 3) {
      SequenceStart();
      continue;
    }
    Acknowledge();
    if (s.thread_exit) return 0;
    if (Read(kDma, kDcsr) & (kDcsrRequestPending | kDcsrBusError)) RecoveryTransfer();
    if (!HandledNow()) {
      ce::InterruptDone(kVsyncSysintr);
      continue;
    }
    if (PendingWord().load()) {
      PowerDownAtBoundary();
      if (IsIcMedia()) {
        ce::InterruptDone(kVsyncSysintr);
        continue;
      }
    } else {
      if (s.vsync_waiter.exchange(0)) ce::SetEvent(s.vsync_wait_event);
      if (s.capture_armed) {
        StartTransfer();
        Write(kBoard, kCapture, 1);
        Write(kGpio, kPinSet, kPin23);
        s.capture_armed = 0;
      } else {
        SetBits(kDma, kDcsr, kDcsrRun);  // the channel keeps running
      }
    }
    const bool callback = !s.vsync_disabled;
    if (callback) {
      if (Callback cb = s.vsync_callback.load()) cb();
    }
    if (callback || IsIcMedia()) ce::WaitForSingleObject(s.interrupt_event, 0);
    ce::InterruptDone(kVsyncSysintr);
  }
}

// Takes back a signal that the thread gave after a waiter stopped waiting:
// `flag` was the waiter's request; when the thread took it, its signal
// follows and is consumed here, so that it releases no later waiter.
void TakeBackLateSignal(std::atomic<DWORD>& flag) {
  if (flag.exchange(0) == 0) ce::WaitForSingleObject(State().vsync_wait_event, kBoundaryWaitMs);
}

// After the thread signalled: whether the frame-timing input shows the
// moment of a handled interrupt still.
BOOL AtBoundary() { return HandledNow() ? 1 : 0; }

}  // namespace

BOOL InitializeVsyncProcessing() {
  LayerState& s = State();
  if (!s.ready || s.thread) return 0;
  HANDLE event = ce::CreateEvent(0, 0, u"");
  if (!event) return 0;
  if (!ce::InterruptInitialize(kVsyncSysintr, event, nullptr, 0)) {
    ce::CloseHandle(event);
    return 0;
  }
  s.interrupt_event = event;
  s.thread_exit = 0;
  s.vsync_disabled = 1;
  // Every failure from here gives the interrupt back, so that a later start
  // can bind it again.
  auto fail = [&](HANDLE thread) {
    if (thread) ce::CloseHandle(thread);
    ce::InterruptDisable(kVsyncSysintr);
    ce::CloseHandle(event);
    s.interrupt_event = nullptr;
    return 0;
  };
  HANDLE thread = ce::CreateThread(VsyncThread, ce::CREATE_SUSPENDED, nullptr);
  if (!thread) return fail(nullptr);
  ce::CeSetThreadPriority(thread, static_cast<int>(s.vsync_priority));
  bool resumed = false;
  for (int i = 0; i < kResumeAttempts && !resumed; ++i) resumed = ce::ResumeThread(thread) != 0xFFFFFFFF;
  if (!resumed) return fail(thread);
  s.thread = thread;
  ClockBitsShared(kImagerClocks, true);
  Write(kBoard, kVsyncOn, 1);
  SetBits(kDma, kDcsr, 7);
  Write(kDma, kDcsr, 0);
  Write(kDma, kDdadr, s.armed_chain);
  return 1;
}

BOOL DeinitializeVsyncProcessing() {
  LayerState& s = State();
  if (!s.ready) return 0;
  s.vsync_disabled = 1;
  if (HANDLE thread = s.thread.load()) {
    s.thread_exit = 1;
    ce::SetEvent(s.interrupt_event);
    // A thread cannot be ended from outside here without leaving its locks
    // and stack behind: the stop waits until the thread has seen the exit
    // flag, which it does as soon as a callback it is running returns.
    if (ce::WaitForSingleObject(thread, kStopWaitMs) != ce::WAIT_OBJECT_0) {
      DebugLine("imager layer: the vsync thread is still in a callback; waiting for it\r\n");
      ce::WaitForSingleObject(thread, ce::INFINITE);
    }
    ce::CloseHandle(thread);
    s.thread = nullptr;
  }
  ce::InterruptDisable(kVsyncSysintr);
  if (HANDLE e = s.interrupt_event.exchange(nullptr)) ce::CloseHandle(e);
  ClockBitsShared(kImagerClocks, false);
  Write(kBoard, kVsyncOn, 0);
  return 1;
}

BOOL EnableVsyncProcessing() { return State().vsync_disabled = 0, 1; }
BOOL DisableVsyncProcessing() { return State().vsync_disabled = 1, 1; }
BOOL EnableLineDataProcessing() { return State().line_data_disabled = 0, 1; }
BOOL DisableLineDataProcessing() { return State().line_data_disabled = 1, 1; }
BOOL RegisterVsyncNotification(Callback callback) { return State().vsync_callback = callback, 1; }
BOOL RegisterLineDataNotification(Callback callback) { return State().line_callback = callback, 1; }

BOOL WaitForVsync() {
  LayerState& s = State();
  if (!s.ready) return 0;
  Acknowledge();
  s.vsync_waiter = 1;
  if (ce::WaitForSingleObject(s.vsync_wait_event, kBoundaryWaitMs) != ce::WAIT_OBJECT_0) {
    TakeBackLateSignal(s.vsync_waiter);
    return 0;
  }
  return AtBoundary();
}

BOOL SynchronizedPowerDown() {
  LayerState& s = State();
  if (!s.ready) return 0;
  Write(kBoard, kCapture, 0);
  Write(kGpio, kPinClear, kPin23);
  s.power_down_signal_wanted = 1;
  PendingWord().store(1);
  if (ce::WaitForSingleObject(s.vsync_wait_event, kBoundaryWaitMs) != ce::WAIT_OBJECT_0) {
    PendingWord().store(0);
    TakeBackLateSignal(s.power_down_signal_wanted);
    PowerDown();
    return 0;
  }
  return AtBoundary();
}

DWORD* RequestSynchronizedPowerDown() {
  LayerState& s = State();
  s.power_down_signal_wanted = 0;
  PendingWord().store(1);
  return &s.power_down_pending;
}

DWORD InDownTime() { return State().ready && Pin4High() ? 1 : 0; }

BOOL CurrentlyCapturing() {
  if (!State().ready || Read(kBoard, kCapture) == 0) return 0;
  return (IsIcMedia() ? !Pin4High() : Pin4High()) ? 1 : 0;
}

}  // namespace imager
