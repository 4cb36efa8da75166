// Keyboard focus, activation, mouse capture and the foreground window, and
// what goes when a window is destroyed.
#include <algorithm>

#include "ce/last_error.h"
#include "ce/message.h"
#include "remote.h"
#include "window_system.h"

namespace ce::win {

// Runs the window procedures directly, so callers that may be on another thread get here through
// RunOnThread, as SetFocus does. A null hwnd clears the calling thread's focus, while a handle
// Find does not know changes nothing.
void SetThreadFocus(HWND hwnd) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return;
    q = w->queue;
  } else {
    q = ThisQueue();
  }
  HWND old;
  {
    Guard g(Lock());
    old = q->focus;
    if (old == hwnd) return;
    // The field changes before either message goes out and the lock is dropped first, so a
    // WM_KILLFOCUS handler on this thread that calls GetFocus already gets the new window.
    q->focus = hwnd;
  }
  if (old) CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void ActivateLocal(HWND hwnd, WORD how) {
  auto w = Find(hwnd);
  if (!w) return;
  HWND old;
  {
    Guard g(Lock());
    old = w->queue->active;
    if (old == hwnd) return;
    w->queue->active = hwnd;
  }
  if (old) CallProc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  CallProc(hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(old));
  // Both captions change colour.
  for (HWND h : {old, hwnd}) {
    // The WM_ACTIVATE handlers have just run and may have destroyed either window, so both handles
    // are looked up afresh.
    auto x = Find(h);
    if (!x) continue;
    {
      Guard g(Lock());
      x->frame_dirty = true;
    }
    // The empty rectangle asks for no client area; frame_dirty, set just above, carries the
    // caption's change.
    RECT none{0, 0, 0, 0};
    MarkPaint(x, &none, false);
  }
}

// hwnd only picks the queue: the lambda deactivates whichever window is active there when it runs.
// The lambda holds its own reference to the queue, which therefore outlives this call.
void DeactivateLocal(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  auto q = w->queue;
  RunOnThread(
      q,
      [q]() -> LRESULT {
        HWND old;
        {
          Guard g(Lock());
          old = q->active;
          q->active = nullptr;
        }
        if (!old) return 0;
        CallProc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        if (auto x = Find(old)) {
          {
            Guard g(Lock());
            x->frame_dirty = true;
          }
          RECT none{0, 0, 0, 0};
          MarkPaint(x, &none, false);
        }
        return 0;
      },
      false);
}

// Focus, activation and capture are cleared without messages to the dying window. The handle is
// copied first, so the calls after the lock need nothing from w, and Unregister comes last.
void OnWindowGone(Window& w) {
  HWND hwnd = w.hwnd;
  bool top_level;
  {
    Guard g(Lock());
    w.destroyed = true;
    top_level = w.parent == nullptr;
    if (w.parent) {
      if (auto p = Find(w.parent)) {
        p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
        RECT r = w.rect;
        MarkPaint(p, &r, true);
      }
    }
    auto& q = *w.queue;
    if (q.focus == hwnd) q.focus = nullptr;
    if (q.active == hwnd) q.active = nullptr;
    if (q.capture == hwnd) q.capture = nullptr;
    // The queue's own mutex is taken inside the global lock; code that needs both must keep that
    // order or risk deadlock.
    std::lock_guard lk(q.m);
    q.paint.erase(hwnd);
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
    // Posted messages are blanked, not erased, so the queue keeps its length and the order of the
    // rest.
    for (auto& m : q.posted)
      if (m.hwnd == hwnd) m.message = WM_NULL;
  }
  if (top_level) WithdrawTopLevel(hwnd);
  ForgetHotKeys(hwnd);
  Unregister(hwnd);
}

}  // namespace ce::win

namespace ce {

using namespace win;

HWND SetFocus(HWND hwnd) {
  HWND old = GetFocus();
  if (hwnd == nullptr) {
    SetThreadFocus(nullptr);
    return old;
  }
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  {
    Guard g(Lock());
    if (!EnabledChain(*w)) return nullptr;
  }
  // Focus belongs to the window's queue, so the result is that thread's previous focus; the value
  // read at the top serves the null case alone.
  auto q = w->queue;
  return reinterpret_cast<HWND>(RunOnThread(
      q,
      [hwnd, q]() -> LRESULT {
        HWND top = TopLevelOf(hwnd);
        HWND prev;
        {
          Guard g(Lock());
          prev = q->focus;
        }
        bool need_activate;
        {
          Guard g(Lock());
          need_activate = q->active != top;
        }
        // Activation goes first because a WM_ACTIVATE handler may move the focus. If A had it and
        // the handler picks C, SetThreadFocus still ends on hwnd, and the caller gets A, read
        // beforehand.
        if (need_activate) ActivateLocal(top, WA_ACTIVE);
        SetThreadFocus(hwnd);
        return reinterpret_cast<LRESULT>(prev);
      },
      true));
}

HWND GetFocus() {
  auto q = ThisQueue();
  Guard g(Lock());
  return q->focus;
}

HWND SetActiveWindow(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  HWND top = TopLevelOf(hwnd);
  HWND old;
  {
    Guard g(Lock());
    old = w->queue->active;
  }
  HWND fg = SharedForeground();
  // A foreground window that is not local keeps its place; the window is still raised and
  // activated within its own thread.
  if (fg == nullptr || IsLocalHandle(fg)) SetSharedForeground(top);
  RaiseTopLevel(top);
  RunOnThread(
      w->queue,
      [top]() -> LRESULT {
        ActivateLocal(top, WA_ACTIVE);
        return 0;
      },
      true);
  return old;
}

HWND GetActiveWindow() {
  auto q = ThisQueue();
  Guard g(Lock());
  return q->active;
}

HWND SetCapture(HWND hwnd) {
  auto q = ThisQueue();
  Guard g(Lock());
  HWND old = q->capture;
  q->capture = hwnd;
  return old;
}

BOOL ReleaseCapture() {
  auto q = ThisQueue();
  HWND old;
  {
    Guard g(Lock());
    old = q->capture;
    // Cleared before the message, so a WM_CAPTURECHANGED handler that calls GetCapture finds none.
    // Releasing with nothing captured sends no message and still returns 1.
    q->capture = nullptr;
  }
  if (old) CallProc(old, WM_CAPTURECHANGED, 0, 0);
  return 1;
}

HWND GetCapture() {
  auto q = ThisQueue();
  Guard g(Lock());
  return q->capture;
}

BOOL SetForegroundWindow(HWND hwnd) {
  // The flags come off first, so that the null, local and remote tests below work on the bare
  // handle.
  HWND target = StripHandleFlags(hwnd);
  if (target == nullptr) return 0;
  if (!IsLocalHandle(target)) return RemoteForeground(target);
  if (!FindOrFail(target)) return 0;
  LocalForeground(target);
  return 1;
}

HWND GetForegroundWindow() { return SharedForeground(); }

}  // namespace ce
