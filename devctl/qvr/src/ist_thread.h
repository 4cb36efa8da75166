// The interrupt service thread: waits for its interrupt's event, runs the
// handler, tells the kernel the interrupt is done, until it is stopped or
// the handler answers 0.
#pragma once
#include <atomic>
#include <functional>

#include "ce/handle.h"
#include "ce/types.h"

namespace qvr {

class IstThread {
 public:
  using Handler = std::function<ce::BOOL()>;

  IstThread() = default;
  ~IstThread() { Stop(); }
  IstThread(const IstThread&) = delete;
  IstThread& operator=(const IstThread&) = delete;

  // Binds `sysintr` to a new interrupt event and starts the thread at
  // `priority` (0..255). FALSE at the first failure, with whatever the steps
  // before made undone.
  ce::BOOL Start(ce::DWORD sysintr, int priority, Handler handler);
  // Asks the thread to end, waits until it has, disables the interrupt and
  // closes the thread's objects. Does nothing when it was not started.
  void Stop();
  bool Running() const { return running_; }

 private:
  ce::DWORD Run();
  // Ends a thread that never ran its loop and closes what Start made.
  void Undo(bool thread_made);

  ce::DWORD sysintr_ = 0;
  int priority_ = 145;
  Handler handler_;
  ce::HANDLE interrupt_event_ = nullptr;
  ce::HANDLE done_event_ = nullptr;
  ce::HANDLE thread_ = nullptr;
  bool bound_ = false;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
};

}  // namespace qvr
