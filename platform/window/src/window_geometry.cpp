// Where windows are: frames, client areas, screen coordinates, moving,
// showing and hiding, enabling, and the screen's sizes.
#include <algorithm>

#include "ce/gdi.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "ce/terminal.h"
#include "remote.h"
#include "scroll_bar_internal.h"
#include "window_system.h"

namespace ce::win {

// Derives the rectangles callers see from each window's stored rect and style, and changes
// position, visibility and enabling. A child's rect is relative to its parent's client area, so
// screen positions come from climbing the parents, and a client area is the window less its
// FrameInsets. Changes follow one pattern: alter rect or style under Lock(), publish a top-level
// window to the shared list, release the lock, then mark for painting and call the window
// procedure, which must run with no lock held. Some queries also answer for other processes'
// windows, from SharedWindow.
int CaptionHeight() { return 18; }

// Border, caption and scroll bars add up. A plain WS_CAPTION window has 1 pixel left, right and
// bottom, and 1 + 18 = 19 on top.
Insets FrameInsets(DWORD style, DWORD ex_style, bool top_level) {
  Insets in;
  int border = 0;
  // These three styles share one pixel however many are set, while the edge styles add to it:
  // WS_BORDER with WS_EX_CLIENTEDGE makes 3.
  if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) border = 1;
  if (ex_style & WS_EX_CLIENTEDGE) border += 2;
  if (ex_style & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) border += 1;
  if (top_level && (ex_style & WS_EX_WINDOWEDGE) && border == 0) border = 1;
  in.left = in.right = in.top = in.bottom = border;
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
  // window with only a border has no caption.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += CaptionHeight();
  if (style & WS_VSCROLL) in.right += kScrollBarSize;
  if (style & WS_HSCROLL) in.bottom += kScrollBarSize;
  return in;
}

RECT ClientRectInWindow(const Window& w) {
  Insets in = FrameInsets(w.style, w.ex_style, w.parent == nullptr);
  int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  // The maximum keeps the area from turning inside out in a window smaller than its frame: height
  // 10 with insets 19 and 1 gives bottom max(19, 9) = 19, an empty area.
  RECT r{in.left, in.top, std::max<int>(in.left, width - in.right), std::max<int>(in.top, height - in.bottom)};
  return r;
}

namespace {
// Calls ClientOriginOnScreen for the parent, which calls back here, until a top-level window ends
// the climb. If the parent is gone, the window's own rect is taken as it stands.
POINT WindowOriginOnScreen(const Window& w) {
  if (!w.parent) return POINT{w.rect.left, w.rect.top};
  auto p = Find(w.parent);
  if (!p) return POINT{w.rect.left, w.rect.top};
  POINT o = ClientOriginOnScreen(*p);
  return POINT{o.x + w.rect.left, o.y + w.rect.top};
}
}  // namespace

// A captioned top-level window at (10, 20) has its client origin at (11, 39), so its child at (5,
// 5) starts at (16, 44).
POINT ClientOriginOnScreen(const Window& w) {
  POINT o = WindowOriginOnScreen(w);
  RECT c = ClientRectInWindow(w);
  return POINT{o.x + c.left, o.y + c.top};
}

bool VisibleChain(const Window& w) {
  const Window* cur = &w;
  // Keeps the ancestor that cur points to alive; without it the pointer could dangle once Find's
  // result is dropped.
  std::shared_ptr<Window> hold;
  for (;;) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!cur->parent) return true;
    hold = Find(cur->parent);
    // A window whose parent has gone counts as not visible.
    if (!hold) return false;
    cur = hold.get();
  }
}

// One disabled ancestor is enough for false, unlike IsWindowEnabled, which tests just the window's
// own style for a local window.
bool EnabledChain(const Window& w) {
  const Window* cur = &w;
  std::shared_ptr<Window> hold;
  for (;;) {
    if (cur->style & WS_DISABLED) return false;
    if (!cur->parent) return true;
    hold = Find(cur->parent);
    if (!hold) return false;
    cur = hold.get();
  }
}

SIZE ScreenSize() {
  // Worked out on the first call and then fixed for the life of the process, even if the settings
  // or the terminal change. Each side is clamped to 64..4096, so a setting of 5000 gives 4096.
  static SIZE cached = [] {
    SIZE s{240, 320};
    if (Terminal::HasCurrent()) {
      auto conf = Terminal::Current().Conf();
      s.cx = static_cast<LONG>(std::clamp<long long>(conf.GetInt("screen_width", 240), 64, 4096));
      s.cy = static_cast<LONG>(std::clamp<long long>(conf.GetInt("screen_height", 320), 64, 4096));
    }
    return s;
  }();
  return cached;
}

RECT WorkArea() {
  SIZE s = ScreenSize();
  // On the default 240 x 320 screen the bottom is 320 - 26 = 294.
  return RECT{0, 0, s.cx, s.cy - kTaskBarHeight};
}

namespace {

void MarkTree(const std::shared_ptr<Window>& w) {
  MarkPaint(w, nullptr, true);
  {
    Guard g(Lock());
    w->frame_dirty = true;
  }
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    // The list is copied so that the recursion runs outside this lock scope; a child destroyed in
    // the meantime is passed over by Find.
    kids = w->children;
  }
  for (HWND k : kids)
    if (auto c = Find(k)) MarkTree(c);
}

void InvalidateParentArea(const Window& w) {
  if (!w.parent) return;
  auto p = Find(w.parent);
  if (!p) return;
  // A child's rect is already in the parent's client coordinates, so it serves as the area to
  // repaint without conversion.
  RECT r = w.rect;
  MarkPaint(p, &r, true);
}

// Finds the newest visible, enabled window that `owner` owns (the popup a
// disabled owner hands its activation to).
HWND EnabledOwnedPopup(HWND owner) {
  HWND found = nullptr;
  for (auto& o : AllWindows()) {
    Guard g(Lock());
    // There is no early exit: a later match replaces an earlier one, so the last in the order of
    // AllWindows wins.
    if (o->owner == owner && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) found = o->hwnd;
  }
  return found;
}

}  // namespace

void LocalForeground(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  HWND target = TopLevelOf(hwnd);
  // A popup is enabled when picked, so the second pass normally ends the loop. The bound covers
  // windows being disabled by other threads meanwhile.
  for (int depth = 0; depth < 8; ++depth) {
    auto t = Find(target);
    if (!t) return;
    bool disabled;
    {
      Guard g(Lock());
      disabled = (t->style & WS_DISABLED) != 0;
    }
    if (!disabled) break;
    HWND popup = EnabledOwnedPopup(target);
    // With no popup to turn to, the disabled window itself comes forward.
    if (!popup) break;
    target = popup;
  }
  auto t = Find(target);
  if (!t) return;
  RaiseTopLevel(target);
  SetSharedForeground(target);
  // Focus and activation belong to the owning thread, so the work is handed to its queue. The
  // caller does not wait, and the task carries the handle, not the window, since the window may be
  // gone by then.
  RunOnThread(
      t->queue,
      [target]() -> LRESULT {
        ActivateLocal(target, WA_ACTIVE);
        return 0;
      },
      false);
}

}  // namespace ce::win

namespace ce {

using namespace win;

BOOL GetWindowRect(HWND hwnd, RECT* r) {
  if (!r) return 0;
  hwnd = StripHandleFlags(hwnd);
  // A window of another process is answered from the shared list; a null handle goes on to
  // FindOrFail and fails there.
  if (hwnd != nullptr && !IsLocalHandle(hwnd)) {
    SharedWindowInfo info;
    if (!SharedWindow(hwnd, &info)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    *r = info.rect;
    return 1;
  }
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  // A child starts from (0, 0), replaced by its parent's client origin when the parent still
  // exists.
  POINT o = w->parent ? POINT{0, 0} : POINT{w->rect.left, w->rect.top};
  if (w->parent) {
    auto p = Find(w->parent);
    if (p) o = ClientOriginOnScreen(*p);
    o.x += w->rect.left;
    o.y += w->rect.top;
  }
  *r = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* r) {
  if (!r) return 0;
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  // Shifted so that left and top are 0; right and bottom are then the client width and height.
  RECT c = ClientRectInWindow(*w);
  *r = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return 1;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  bool moved = false, sized = false;
  {
    Guard g(Lock());
    RECT old = w->rect;
    RECT nr = old;
    if (!(flags & SWP_NOMOVE)) {
      nr.left = x;
      nr.top = y;
    }
    // Negative sizes become 0, so the rectangle never has its right edge left of its left edge.
    int width = (flags & SWP_NOSIZE) ? old.right - old.left : std::max(cx, 0);
    int height = (flags & SWP_NOSIZE) ? old.bottom - old.top : std::max(cy, 0);
    nr.right = nr.left + width;
    nr.bottom = nr.top + height;
    moved = nr.left != old.left || nr.top != old.top;
    sized = width != old.right - old.left || height != old.bottom - old.top;
    if (moved || sized) {
      // Marks the place being left, so it must come before rect changes; the call after the lock
      // is released marks the new place.
      InvalidateParentArea(*w);
      w->rect = nr;
      if (sized) {
        // The pixels must match the new size. Nothing is copied from the old surface; MarkTree has
        // the whole window and its children painted again.
        auto s = std::make_shared<Surface>(width, height);
        w->surface = s;
      }
      if (!w->parent) PublishTopLevel(*w);
    }
    if (!(flags & SWP_NOZORDER) && !w->parent) {
      if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
      if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
      PublishTopLevel(*w);
    }
  }
  // Any insert_after other than HWND_BOTTOM raises the window.
  if (!(flags & SWP_NOZORDER) && !w->parent && insert_after != HWND_BOTTOM) RaiseTopLevel(w->hwnd);
  if (moved || sized) {
    MarkTree(w);
    InvalidateParentArea(*w);
    RECT c;
    GetClientRect(hwnd, &c);
    // WM_SIZE carries the client size, not the window size: width in the low word, height in the
    // high word.
    if (sized) CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
    if (moved) CallProc(hwnd, WM_MOVE, 0, 0);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return 1;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  // SWP_NOZORDER makes the null insert_after irrelevant; without it the window would be raised.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
// Moves a point by the window's client origin on the screen (sign +1: to the
// screen, -1: from it).
BOOL ShiftByClientOrigin(HWND hwnd, POINT* p, int sign) {
  if (!p) return 0;
  // The point is left unchanged when the window is not found.
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  POINT o = ClientOriginOnScreen(*w);
  p->x += sign * o.x;
  p->y += sign * o.y;
  return 1;
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* p) { return ShiftByClientOrigin(hwnd, p, 1); }
BOOL ScreenToClient(HWND hwnd, POINT* p) { return ShiftByClientOrigin(hwnd, p, -1); }

// A null handle stands for the screen and shifts by nothing. From a window with client origin (11,
// 39) to null, (5, 5) becomes (16, 44). The result packs both shifts as 16-bit words.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) ClientToScreen(from, &a);
  if (to) ClientToScreen(to, &b);
  for (UINT i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}

// The reverse of ClientRectInWindow: with WS_CAPTION alone, a client area of (0, 0, 100, 50) needs
// the window (-1, -19, 101, 51).
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL, DWORD ex_style) {
  if (!r) return 0;
  Insets in = FrameInsets(style, ex_style, !(style & WS_CHILD));
  r->left -= in.left;
  r->top -= in.top;
  r->right += in.right;
  r->bottom += in.bottom;
  return 1;
}

HWND ChildWindowFromPoint(HWND parent, POINT client_point) {
  auto w = Find(parent);
  if (!w) return nullptr;
  Guard g(Lock());
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    auto c = Find(*it);
    if (c && (c->style & WS_VISIBLE) && PtInRect(&c->rect, client_point)) return c->hwnd;
  }
  // With no child at the point the parent is the answer, but only inside its client area; over its
  // frame the result is null.
  RECT cr = ClientRectInWindow(*w);
  OffsetRect(&cr, -cr.left, -cr.top);
  return PtInRect(&cr, client_point) ? parent : nullptr;
}

HWND WindowFromPoint(POINT p) {
  for (HWND top : TopLevelWindowsOfTerminal()) {
    SharedWindowInfo info;
    if (!SharedWindow(top, &info) || !(info.style & WS_VISIBLE) || !PtInRect(&info.rect, p)) continue;
    // The search ends at the top-level window, because the children of another process's window
    // are not held here.
    if (!IsLocalHandle(top)) return top;
    HWND cur = top;
    for (;;) {
      // Converted anew from the screen at each level, since children are placed relative to the
      // client area of that level.
      POINT cp = p;
      ScreenToClient(cur, &cp);
      HWND child = ChildWindowFromPoint(cur, cp);
      // Null means that the point is on cur's frame, and cur itself that no child is there; either
      // way cur is the innermost window.
      if (child == nullptr || child == cur) return cur;
      cur = child;
    }
  }
  return nullptr;
}

BOOL ShowWindow(HWND hwnd, int command) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  bool was_visible;
  // SW_MINIMIZE is handled like SW_HIDE.
  bool show = command != SW_HIDE && command != SW_MINIMIZE;
  bool activate = false;
  if (show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) {
    Guard g(Lock());
    activate = !w->parent && !(w->style & WS_DISABLED);
  }
  // A top-level window shown with activation takes the foreground before the
  // other processes see it shown: keys pressed once it is on the screen reach
  // it, not the window that was in front before.
  if (activate) SetSharedForeground(w->hwnd);
  {
    Guard g(Lock());
    was_visible = (w->style & WS_VISIBLE) != 0;
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
    if (!w->parent) PublishTopLevel(*w);
  }
  // Sent only on a real change, so showing a visible window again raises it without a second
  // message.
  if (was_visible != show) CallProc(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (show) {
    if (!was_visible) MarkTree(w);
    if (!w->parent) {
      RaiseTopLevel(w->hwnd);
      // Waits only when the window belongs to the calling thread; for another thread's window the
      // activation is queued and this call goes on.
      if (activate)
        RunOnThread(
            w->queue,
            [h = w->hwnd]() -> LRESULT {
              ActivateLocal(h, WA_ACTIVE);
              return 0;
            },
            w->queue == ThisQueue());
    } else {
      InvalidateParentArea(*w);
    }
  } else if (was_visible) {
    InvalidateParentArea(*w);
    if (!w->parent) {
      // The foreground passes on (to the owner when it can take it).
      if (SharedForeground() == w->hwnd) {
        HWND next = nullptr;
        if (w->owner) {
          // An owner that is hidden cannot take the foreground; the search among the other windows
          // follows instead.
          auto o = Find(w->owner);
          Guard g(Lock());
          if (o && (o->style & WS_VISIBLE)) next = w->owner;
        }
        if (next) {
          LocalForeground(next);
        } else {
          // Cleared first, so that the foreground stays empty when no other window is visible.
          // Otherwise the first visible one in list order takes it.
          SetSharedForeground(nullptr);
          for (HWND h : TopLevelWindowsOfTerminal()) {
            SharedWindowInfo info;
            if (h != w->hwnd && SharedWindow(h, &info) && (info.style & WS_VISIBLE)) {
              if (IsLocalHandle(h))
                LocalForeground(h);
              else
                RemoteForeground(h);
              break;
            }
          }
        }
      }
      Guard g(Lock());
      // Cleared only if it still names this window, as the activation may already have passed to
      // another.
      if (w->queue->active == w->hwnd) w->queue->active = nullptr;
    }
  }
  return was_visible ? 1 : 0;
}

BOOL IsWindowVisible(HWND hwnd) {
  hwnd = StripHandleFlags(hwnd);
  if (hwnd != nullptr && !IsLocalHandle(hwnd)) {
    SharedWindowInfo info;
    // Only the window's own style is known here, while a local window also needs every ancestor to
    // be visible.
    return SharedWindow(hwnd, &info) && (info.style & WS_VISIBLE) ? 1 : 0;
  }
  auto w = Find(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  return VisibleChain(*w) ? 1 : 0;
}

// Returns the earlier state the way round callers may not expect: 1 means that the window was
// disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  bool was_disabled;
  {
    Guard g(Lock());
    was_disabled = (w->style & WS_DISABLED) != 0;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
    if (!w->parent) PublishTopLevel(*w);
  }
  // Equal means no change: a disabled window (true) with enable 0 (!enable is true) returns 1
  // without a message or repaint.
  if (was_disabled == !enable) return was_disabled ? 1 : 0;
  if (!enable) {
    HWND focus;
    {
      Guard g(Lock());
      focus = w->queue->focus;
    }
    // The focus must not stay in a window being disabled, nor in one of its children, or keys
    // would keep going there.
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetThreadFocus(nullptr);
  }
  CallProc(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  MarkTree(w);
  return was_disabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND hwnd) {
  hwnd = StripHandleFlags(hwnd);
  if (hwnd != nullptr && !IsLocalHandle(hwnd)) {
    SharedWindowInfo info;
    return SharedWindow(hwnd, &info) && !(info.style & WS_DISABLED) ? 1 : 0;
  }
  auto w = Find(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  // Only the window's own bit counts, so a child of a disabled parent can still report enabled.
  return (w->style & WS_DISABLED) ? 0 : 1;
}

BOOL BringWindowToTop(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  if (!w->parent) RaiseTopLevel(w->hwnd);
  return 1;
}

int GetSystemMetrics(int index) {
  SIZE s = ScreenSize();
  switch (index) {
    case SM_CXSCREEN:
      return s.cx;
    case SM_CYSCREEN:
      return s.cy;
    case SM_CXFULLSCREEN:
      return s.cx;
    case SM_CYFULLSCREEN:
      // The work area less a caption: 320 - 26 - 18 = 276 on the default screen.
      return s.cy - kTaskBarHeight - CaptionHeight();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return kScrollBarSize;
    case SM_CYCAPTION:
      return CaptionHeight();
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return kTaskBarHeight;
    default:
      return 0;
  }
}

BOOL SystemParametersInfo(UINT action, UINT, void* value, UINT) {
  // The work area is the one setting answered; other actions, or a null value, fail with
  // ERROR_INVALID_PARAMETER.
  if (action == SPI_GETWORKAREA && value != nullptr) {
    *static_cast<RECT*>(value) = WorkArea();
    return 1;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

}  // namespace ce
