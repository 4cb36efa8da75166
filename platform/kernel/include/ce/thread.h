// Threads: created running or suspended, priorities recorded (the platform's
// 0..255 scale and its 0..7 levels), exit codes kept, waitable.
#pragma once
#include <atomic>
#include <functional>

#include "ce/handle.h"
#include "ce/sync.h"
#include "ce/types.h"

namespace ce {

inline constexpr DWORD CREATE_SUSPENDED = 0x4;
inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
inline constexpr int THREAD_PRIORITY_HIGHEST = 1;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
inline constexpr int THREAD_PRIORITY_NORMAL = 3;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
inline constexpr int THREAD_PRIORITY_LOWEST = 5;
inline constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
inline constexpr int THREAD_PRIORITY_IDLE = 7;

inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
// The 0..255 priority of each level: level n is 248 + n.
inline constexpr int kCePriorityOfLevel0 = 248;

using ThreadProc = std::function<DWORD()>;

// The object behind a thread handle: a thread of this process, or the main
// thread of a child process (whose exit code is the process's). Waitable: it
// is signalled once the thread has ended.
class ThreadObject : public HandleObject, public Waitable {
 public:
  const char* Kind() const override { return "thread"; }
  Waitable* AsWaitable() override { return this; }
  DWORD TryAcquire() override { return Ended() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }

  virtual bool Ended() = 0;
  virtual DWORD ExitCode() = 0;  // STILL_ACTIVE while running
  // Lowers the suspend count; returns the count before (0 when not suspended).
  virtual DWORD Resume() { return 0; }

  // The recorded priority on the 0..255 scale (normal: 251).
  std::atomic<int> ce_priority{kCePriorityOfLevel0 + THREAD_PRIORITY_NORMAL};
};

// The handle is waitable (signalled when the thread ends).
HANDLE CreateThread(ThreadProc proc, DWORD flags, DWORD* thread_id);
DWORD ResumeThread(HANDLE h);  // previous suspend count, 0xFFFFFFFF on failure
BOOL GetExitCodeThread(HANDLE h, DWORD* code);  // STILL_ACTIVE while running
// Levels 0..7 (FALSE with 87 for others). A thread whose 0..255 priority is
// above the levels' range reads as THREAD_PRIORITY_TIME_CRITICAL.
BOOL SetThreadPriority(HANDLE h, int level);
int GetThreadPriority(HANDLE h);  // THREAD_PRIORITY_ERROR_RETURN for a bad handle
BOOL CeSetThreadPriority(HANDLE h, int priority);  // 0..255 (FALSE with 87 for others)
int CeGetThreadPriority(HANDLE h);                 // THREAD_PRIORITY_ERROR_RETURN for a bad handle
HANDLE GetCurrentThread();  // a handle the calling thread can use for itself
DWORD GetCurrentThreadId();
// Ends the calling thread with `code` (its stack is unwound).
[[noreturn]] void ExitThread(DWORD code);

}  // namespace ce
