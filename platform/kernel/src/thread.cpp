// Threads of this process: created running or suspended, exit code kept,
// priorities recorded (the host schedules them all alike).
#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "ce/last_error.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "object_table.h"

namespace ce {

namespace {

// A thread's state, shared by its handles and the running thread itself. m_ guards the end, the
// exit code, the suspend count and the start handshake on tid_; the exit request is written and
// read by the thread itself alone.
class LocalThread : public ThreadObject {
 public:
  bool Ended() override {
    std::lock_guard g(m_);
    return ended_;
  }
  DWORD ExitCode() override {
    std::lock_guard g(m_);
    return exit_code_;
  }
  DWORD Resume() override {
    std::lock_guard g(m_);
    // Returns the count from before the call: a suspended thread goes from 1 to 0, starts, and 1
    // is returned. A count of 0 stays 0.
    DWORD before = suspend_count_;
    if (suspend_count_ > 0 && --suspend_count_ == 0) cv_.notify_all();
    return before;
  }

  void Finish(DWORD code) {
    {
      std::lock_guard g(m_);
      ended_ = true;
      exit_code_ = code;
    }
    // Comes after the state is stored, so that a woken waiter sees the end, and outside m_, so
    // that it can lock m_ to look.
    NotifyWaiters();
  }

  std::mutex m_;
  std::condition_variable cv_;
  DWORD suspend_count_ = 0;
  bool ended_ = false;
  DWORD exit_code_ = STILL_ACTIVE;
  // 0 until the new thread has stored its id, which CreateThread waits for.
  pid_t tid_ = 0;
  ThreadProc proc_;
  bool exit_requested_ = false;
  DWORD requested_code_ = 0;
};

// The calling thread's own object (made on first use for threads that
// CreateThread did not start, such as the main thread).
thread_local std::shared_ptr<LocalThread> t_self;

// An object made here has an empty proc_, by which ExitThread knows that no Finisher will run for
// this thread.
std::shared_ptr<LocalThread> Self() {
  if (!t_self) {
    t_self = std::make_shared<LocalThread>();
    t_self->tid_ = kernel::CurrentTid();
  }
  return t_self;
}

// All bits set but the lowest, which is -2 as a signed number. ThreadOf turns it into the thread
// that makes the call, so it means a different thread when passed to another one.
HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(~std::uintptr_t{1});

std::shared_ptr<ThreadObject> ThreadOf(HANDLE h) {
  if (h == kCurrentThreadPseudoHandle) return Self();
  auto t = LookupHandleAs<ThreadObject>(h);
  if (!t) SetLastError(ERROR_INVALID_HANDLE);
  return t;
}

// Marks the thread ended when its procedure returns or ExitThread unwinds it.
struct Finisher {
  LocalThread* thread;
  DWORD returned = STILL_ACTIVE;
  ~Finisher() {
    // A code given to ExitThread wins over the procedure's own result, which is still STILL_ACTIVE
    // when the procedure was cut short.
    DWORD code = thread->exit_requested_ ? thread->requested_code_ : returned;
    thread->proc_ = nullptr;  // the procedure's captures go before the end is seen
    thread->Finish(code);
  }
};

void* ThreadMain(void* arg) {
  // Takes over the heap-made reference from CreateThread. The copy in t_self keeps the object
  // alive while the thread runs, even if its handle is closed.
  std::unique_ptr<std::shared_ptr<LocalThread>> holder(static_cast<std::shared_ptr<LocalThread>*>(arg));
  t_self = *holder;
  holder.reset();
  LocalThread* self = t_self.get();
  {
    std::unique_lock g(self->m_);
    // The id is stored before the wait for Resume; the other way round, CreateThread would hang on
    // a thread created suspended.
    self->tid_ = kernel::CurrentTid();
    self->cv_.notify_all();
    self->cv_.wait(g, [&] { return self->suspend_count_ == 0; });
  }
  Finisher finisher{self};
  finisher.returned = self->proc_();
  return nullptr;
}

}  // namespace

HANDLE CreateThread(ThreadProc proc, DWORD flags, DWORD* thread_id) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<LocalThread>();
  thread->proc_ = std::move(proc);
  thread->suspend_count_ = (flags & CREATE_SUSPENDED) ? 1 : 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nothing joins these threads: their end is seen through the LocalThread, and the system
  // reclaims a detached thread by itself.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t native;
  auto* arg = new std::shared_ptr<LocalThread>(thread);
  int rc = pthread_create(&native, &attr, ThreadMain, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // ThreadMain never ran, so the reference meant for it is still owned here.
    delete arg;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock g(thread->m_);
    // Waits until the thread has its id, so the caller gets a valid one even if the thread starts
    // suspended.
    thread->cv_.wait(g, [&] { return thread->tid_ != 0; });
    if (thread_id) *thread_id = static_cast<DWORD>(thread->tid_);
  }
  return InsertHandle(thread);
}

DWORD ResumeThread(HANDLE h) {
  auto t = ThreadOf(h);
  return t ? t->Resume() : 0xFFFFFFFF;
}

BOOL GetExitCodeThread(HANDLE h, DWORD* code) {
  auto t = ThreadOf(h);
  if (!t) return 0;
  // Gives STILL_ACTIVE while the thread has not ended.
  if (code) *code = t->ExitCode();
  return 1;
}

BOOL SetThreadPriority(HANDLE h, int level) {
  // Lower numbers are more urgent, so TIME_CRITICAL is the bottom of the range and IDLE the top.
  if (level < THREAD_PRIORITY_TIME_CRITICAL || level > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CeSetThreadPriority(h, kCePriorityOfLevel0 + level);
}

int GetThreadPriority(HANDLE h) {
  int p = CeGetThreadPriority(h);
  if (p == THREAD_PRIORITY_ERROR_RETURN) return p;
  // CeSetThreadPriority also accepts priorities more urgent than level 0; they have no level of
  // their own and are reported as TIME_CRITICAL.
  return p < kCePriorityOfLevel0 ? THREAD_PRIORITY_TIME_CRITICAL : p - kCePriorityOfLevel0;
}

BOOL CeSetThreadPriority(HANDLE h, int priority) {
  if (priority < 0 || priority > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto t = ThreadOf(h);
  if (!t) return 0;
  t->ce_priority = priority;
  return 1;
}

int CeGetThreadPriority(HANDLE h) {
  auto t = ThreadOf(h);
  return t ? t->ce_priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

HANDLE GetCurrentThread() { return kCurrentThreadPseudoHandle; }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(kernel::CurrentTid()); }

void ExitThread(DWORD code) {
  auto self = Self();
  // Stored before pthread_exit, whose unwinding runs the Finisher in ThreadMain, which reads the
  // request and marks the end.
  self->exit_requested_ = true;
  self->requested_code_ = code;
  if (!self->proc_) self->Finish(code);  // a thread CreateThread did not start
  pthread_exit(nullptr);
}

}  // namespace ce
