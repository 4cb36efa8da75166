// Threads: created running or suspended, priorities recorded (the platform's
// 0..255 scale and its 0..7 levels), exit codes kept, waitable.
#pragma once
#include <functional>

#include "ce/handle.h"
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

using ThreadProc = std::function<DWORD()>;

// The handle is waitable (signalled when the thread ends).
HANDLE CreateThread(ThreadProc proc, DWORD flags, DWORD* thread_id);
DWORD ResumeThread(HANDLE h);  // previous suspend count, 0xFFFFFFFF on failure
BOOL GetExitCodeThread(HANDLE h, DWORD* code);  // STILL_ACTIVE while running
BOOL SetThreadPriority(HANDLE h, int level);    // levels 0..7
int GetThreadPriority(HANDLE h);
BOOL CeSetThreadPriority(HANDLE h, int priority);  // 0..255
int CeGetThreadPriority(HANDLE h);
HANDLE GetCurrentThread();  // a handle the calling thread can use for itself
DWORD GetCurrentThreadId();
// Ends the calling thread (from inside a ThreadProc) with `code`.
[[noreturn]] void ExitThread(DWORD code);

}  // namespace ce
