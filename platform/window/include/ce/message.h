// Messages: each thread that owns windows has a message queue. PostMessage
// puts a message in the queue of the window's thread; SendMessage calls the
// window procedure and waits for its answer (on another thread of the process
// the owner handles it inside its message loop, or inside its own waiting
// SendMessage; in another process of the terminal its owner does the same).
// GetMessage hands out, in this order: messages sent from other threads
// (handled inside the call, never returned), posted messages, keyboard and
// mouse input, the quit message, WM_PAINT, WM_TIMER.
//
// Timers run on the platform clock (ce::TheClock(), which tests can replace
// with a ManualClock) and arrive as WM_TIMER on the window owner's thread,
// whichever thread set them.
#pragma once
#include "ce/window_types.h"

namespace ce {

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// FALSE (last error 1400) when the window is gone. To another process only
// messages whose parameters are plain values make sense.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Posts to a thread of this process (a message without window).
BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int exit_code);

// 0 for WM_QUIT (its wParam is the code), -1 on a bad window filter, else
// nonzero. `hwnd` filters by window (null: every message of the thread);
// `first`..`last` by message number (both 0: all).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Key-down messages become WM_CHAR / WM_SYSCHAR by the terminal's keyboard
// layout (posted to the thread, so they come next).
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Blocks until a message is in the queue (or a timer is due).
BOOL WaitMessage();
DWORD GetMessagePos();
LONG GetMessageTime();

// Timers. With a window, `id` names the timer (setting it again restarts it)
// and the call returns `id`; without one, the platform picks the id. A due
// timer yields one WM_TIMER (wParam id, lParam the procedure) when its
// thread's queue has nothing else; missed periods do not pile up.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Accelerator tables (resource.h declares them; LoadAccelerators finds one).
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// When `msg` is a key that the table names, sends WM_COMMAND (high word 1)
// with its command to `hwnd` and returns nonzero.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

}  // namespace ce
