#include "ist_thread.h"

#include "ce/interrupts.h"
#include "ce/sync.h"
#include "ce/thread.h"

namespace qvr {

namespace {
// How long Stop waits for the thread's word that it is done before it waits
// for the thread itself to end.
constexpr ce::DWORD kStopWaitMs = 3000;
}  // namespace

ce::BOOL IstThread::Start(ce::DWORD sysintr, int priority, Handler handler) {
  sysintr_ = sysintr;
  priority_ = priority;
  handler_ = std::move(handler);
  done_event_ = ce::CreateEvent(0, 0, u"");
  stop_ = false;
  interrupt_event_ = ce::CreateEvent(0, 0, u"");
  if (!ce::IsValidHandle(done_event_) || !ce::IsValidHandle(interrupt_event_)) {
    Undo(false);
    return 0;
  }
  thread_ = ce::CreateThread([this] { return Run(); }, ce::CREATE_SUSPENDED, nullptr);
  if (!ce::IsValidHandle(thread_)) {
    thread_ = nullptr;
    Undo(false);
    return 0;
  }
  ce::CeSetThreadPriority(thread_, priority_);
  if (!ce::InterruptInitialize(sysintr_, interrupt_event_, nullptr, 0)) {
    Undo(true);
    return 0;
  }
  bound_ = true;
  if (ce::ResumeThread(thread_) == 0xFFFFFFFF) {
    Undo(true);
    return 0;
  }
  return 1;
}

void IstThread::Undo(bool thread_made) {
  if (bound_) ce::InterruptDisable(sysintr_);
  bound_ = false;
  if (thread_made && thread_) {
    // The thread has not run its loop: told to stop, it ends at once.
    stop_ = true;
    ce::ResumeThread(thread_);
    ce::WaitForSingleObject(thread_, ce::INFINITE);
    ce::CloseHandle(thread_);
  }
  thread_ = nullptr;
  for (ce::HANDLE* h : {&interrupt_event_, &done_event_}) {
    if (ce::IsValidHandle(*h)) ce::CloseHandle(*h);
    *h = nullptr;
  }
  stop_ = false;
}

ce::DWORD IstThread::Run() {
  running_ = true;
  if (!stop_ && interrupt_event_ != nullptr && sysintr_ != 0) {
    for (;;) {
      const ce::DWORD r = ce::WaitForSingleObject(interrupt_event_, ce::INFINITE);
      if (r != ce::WAIT_OBJECT_0) break;  // abandoned or failed: the thread ends
      if (stop_) break;
      const ce::BOOL go = handler_();
      ce::InterruptDone(sysintr_);
      if (!go) break;
    }
  }
  if (stop_ && done_event_) ce::SetEvent(done_event_);
  running_ = false;
  return 0;
}

void IstThread::Stop() {
  if (thread_ == nullptr) return;
  // Also a thread that has not begun its loop yet is told to stop.
  if (ce::WaitForSingleObject(thread_, 0) != ce::WAIT_OBJECT_0) {
    stop_ = true;
    ce::SetEvent(interrupt_event_);
    ce::WaitForSingleObject(done_event_, kStopWaitMs);
  }
  // A handler that takes longer is waited for: the thread uses the device.
  ce::WaitForSingleObject(thread_, ce::INFINITE);
  ce::CloseHandle(thread_);
  thread_ = nullptr;
  Undo(false);
}

}  // namespace qvr
