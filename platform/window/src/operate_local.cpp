// The operator's actions on this process's own windows: describing them,
// drawing them for the screen picture, tapping their controls.
#include <algorithm>
#include <chrono>
#include <string>
#include <optional>
#include <thread>

#include "ce/clock.h"
#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/menu.h"
#include "ce/message.h"
#include "command_bar_ids.h"
#include "operate_internal.h"
#include "remote.h"
#include "scroll_bar_internal.h"
#include "window_system.h"

namespace ce::win {

namespace {

// A child's rectangle is relative to its parent's client area, so the parent's client origin is
// added; a window without a parent is already in screen coordinates. A child at 10,20 of size 50
// by 20, in a parent whose client origin is at 100,130, gives 110,150,160,170.
RECT ScreenRect(const Window& w) {
  POINT o{w.rect.left, w.rect.top};
  if (w.parent) {
    if (auto p = Find(w.parent)) {
      o = ClientOriginOnScreen(*p);
      o.x += w.rect.left;
      o.y += w.rect.top;
    }
  }
  return RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

// Walks the tree depth first and puts each control in the list before its own children, so the
// flat list together with `depth` is enough to rebuild the tree. DescribeLocal calls it with the
// lock held and starts at depth 1.
void DescribeChildren(const Window& w, int depth, std::vector<operate::ControlInfo>& out) {
  for (HWND k : w.children) {
    auto c = Find(k);
    if (!c) continue;
    operate::ControlInfo info;
    info.hwnd = c->hwnd;
    info.id = static_cast<int>(c->id);
    info.depth = depth;
    info.class_name = c->cls->name;
    info.text = c->text;
    // The text of a password field is replaced by as many asterisks as it has characters.
    if (c->cls->name == u"EDIT" && (c->style & 0x0020 /* ES_PASSWORD */)) info.text.assign(c->text.size(), u'*');
    info.state = c->visible_state;
    info.items = c->visible_items;
    info.item_rects = c->visible_item_rects;
    info.rect = ScreenRect(*c);
    info.visible = VisibleChain(*c);
    info.enabled = EnabledChain(*c);
    // Focus is kept per thread queue, so controls that belong to different threads can each be
    // reported as focused.
    info.focused = c->queue->focus == c->hwnd;
    out.push_back(info);
    DescribeChildren(*c, depth + 1, out);
  }
}

// Draws a window and its visible children into `out` at (ox, oy), inside `clip`.
void Compose(const Window& w, operate::Image& out, int ox, int oy, RECT clip) {
  {
    // The surface is locked only while its pixels are copied and is released before the children
    // are drawn.
    auto& s = *w.surface;
    std::lock_guard lk(s.Mutex());
    for (int y = 0; y < s.Height(); ++y) {
      int ty = oy + y;
      // The clip also keeps the index into `out.pixels` in range: RenderLocal starts with the
      // picture's own bounds, and each level of children can only narrow them.
      if (ty < clip.top || ty >= clip.bottom) continue;
      for (int x = 0; x < s.Width(); ++x) {
        int tx = ox + x;
        if (tx < clip.left || tx >= clip.right) continue;
        COLORREF c = s.Get(x, y);
        // A COLORREF holds red in its lowest byte while the picture holds it in the highest of
        // three, so pure red changes from 0x0000FF to 0xFF0000.
        out.pixels[static_cast<std::size_t>(ty) * out.width + tx] =
            (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      }
    }
  }
  // Children are placed from the client area's corner and clipped to it, so they cannot draw over
  // the frame of their parent.
  RECT client = ClientRectInWindow(w);
  RECT inner{ox + client.left, oy + client.top, ox + client.right, oy + client.bottom};
  RECT child_clip;
  if (!IntersectRect(&child_clip, &inner, &clip)) return;
  // Children are drawn in list order after their parent, so a later sibling covers an earlier one
  // where they overlap.
  for (HWND k : w.children) {
    auto c = Find(k);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    Compose(*c, out, inner.left + c->rect.left, inner.top + c->rect.top, child_clip);
  }
}

// A descendant with the id, visible ones first.
HWND FindControl(const Window& w, int id) {
  // The first hidden match is only remembered; it is returned when the whole walk has met no
  // visible one.
  HWND hidden = nullptr;
  std::vector<const Window*> stack{&w};
  // The stack holds raw pointers, so the shared pointers are kept here to keep those windows alive
  // until the walk ends.
  std::vector<std::shared_ptr<Window>> hold;
  while (!stack.empty()) {
    const Window* cur = stack.back();
    stack.pop_back();
    // Children are pushed last to first, so that they are popped in list order.
    for (auto it = cur->children.rbegin(); it != cur->children.rend(); ++it) {
      auto c = Find(*it);
      if (!c) continue;
      hold.push_back(c);
      stack.push_back(c.get());
    }
    // `w` itself is the start of the walk and never a match, even if its own id is the one looked
    // for.
    if (cur != &w && static_cast<int>(cur->id) == id) {
      if (VisibleChain(*cur)) return cur->hwnd;
      if (!hidden) hidden = cur->hwnd;
    }
  }
  return hidden;
}

// Looks at direct children only and returns the first one of the command bar class, or null.
// ClickLocal holds the lock around the call.
HWND FindCommandBar(const Window& w) {
  for (HWND k : w.children) {
    auto c = Find(k);
    if (c && c->cls->name == WC_COMMANDBAR) return k;
  }
  return nullptr;
}

std::string Number(int v) { return std::to_string(v); }

// Base 0 lets the text choose its notation: "16" and "0x10" both give 16, and "010" gives 8. The
// whole text must be used up, so "12a" fails because only two of its three characters are read.
bool ParseNumber(std::u16string_view s, int* out) {
  if (s.empty()) return false;
  std::string a(s.begin(), s.end());
  try {
    std::size_t used = 0;
    long v = std::stol(a, &used, 0);
    if (used != a.size()) return false;
    *out = static_cast<int>(v);
    return true;
  } catch (...) {
    // std::stol throws for text without a number and for a value out of range; both count as not a
    // number.
    return false;
  }
}

// Where a named scroll part of a window is, in window coordinates: the
// arrows the control draws itself (a tab row), else its scroll bars. Empty
// when it has no such part; `known` is false for a name that is no part.
RECT PartRect(const Window& w, std::u16string_view name, bool* known) {
  struct Named {
    const char16_t* name;
    int bar;
    ScrollPart part;
  };
  static const Named kParts[] = {
      {u"up", SB_VERT, ScrollPart::kLineUp},           {u"down", SB_VERT, ScrollPart::kLineDown},
      {u"page-up", SB_VERT, ScrollPart::kPageUp},      {u"page-down", SB_VERT, ScrollPart::kPageDown},
      {u"left", SB_HORZ, ScrollPart::kLineUp},         {u"right", SB_HORZ, ScrollPart::kLineDown},
      {u"page-left", SB_HORZ, ScrollPart::kPageUp},    {u"page-right", SB_HORZ, ScrollPart::kPageDown},
  };
  *known = false;
  for (const auto& n : kParts) {
    if (name != n.name) continue;
    *known = true;
    // This choice only matters for the line parts. A page part also gets a rectangle here, but the
    // `arrow` test below keeps it from being used.
    const RECT& own = n.part == ScrollPart::kLineUp ? w.arrow_back : w.arrow_forward;
    bool arrow = n.part == ScrollPart::kLineUp || n.part == ScrollPart::kLineDown;
    if (arrow && !IsRectEmpty(&own)) {
      // The control's own arrows are stored in client coordinates, so they are shifted by the
      // client area's corner to give the window coordinates that Tap expects.
      RECT c = ClientRectInWindow(w), r = own;
      OffsetRect(&r, c.left, c.top);
      return r;
    }
    return ScrollPartRect(w, n.bar, n.part);
  }
  return RECT{};
}

// Taps a window: mouse down and up at a place of it (window coordinates;
// its client area's middle when none is given), through its thread's input.
// A place on a scroll bar is a tap on the bar.
operate::Result Tap(HWND control, bool wait, const POINT* place) {
  auto c = Find(control);
  if (!c) return {false, "the control has gone"};
  std::shared_ptr<ThreadQueue> q;
  MSG down{}, up{};
  {
    Guard g(Lock());
    RECT r = ClientRectInWindow(*c);
    POINT p = place ? *place : POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The hit test decides the kind of message: a place in the client area gets client messages in
    // client coordinates, and one on a scroll bar gets non-client messages in screen coordinates.
    LRESULT hit = HitTest(*c, p);
    if (hit == HTCLIENT) {
      // With a client area that starts at 2,2 in the window, the place 12,7 is sent as 10,5.
      LPARAM at = MAKELPARAM(static_cast<WORD>(p.x - r.left), static_cast<WORD>(p.y - r.top));
      down = MSG{control, WM_LBUTTONDOWN, MK_LBUTTON, at, GetTickCount(), {}};
      up = MSG{control, WM_LBUTTONUP, 0, at, GetTickCount(), {}};
    } else if (hit == HTVSCROLL || hit == HTHSCROLL) {
      // The client origin on screen less the client area's offset is the window's corner on
      // screen. With the origin at 102,122 and the offset 2,22 the corner is 100,100, so the place
      // 5,5 is sent as 105,105.
      POINT o = ClientOriginOnScreen(*c);
      LPARAM at = MAKELPARAM(static_cast<WORD>(o.x - r.left + p.x), static_cast<WORD>(o.y - r.top + p.y));
      down = MSG{control, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at, GetTickCount(), {}};
      up = MSG{control, WM_NCLBUTTONUP, static_cast<WPARAM>(hit), at, GetTickCount(), {}};
    } else {
      return {false, "the place " + std::to_string(p.x - r.left) + "," + std::to_string(p.y - r.top) +
                         " is not on the control"};
    }
    // The queue is copied under the lock so that the input can be posted after the lock is
    // released.
    q = c->queue;
  }
  PostTo(q, down, true);
  PostTo(q, up, true);
  // Give the program the time to take the tap in before the next action
  // (unless it is our own thread, which takes it in when it next looks).
  if (q == ThisQueue()) wait = false;
  // Waits at most 500 rounds of 4 ms, about two seconds. The tap is reported as done even if the
  // program is still busy with it then.
  for (int i = 0; wait && i < 500 && InputPending(control); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(4));
  return {};
}

}  // namespace

bool DescribeLocal(HWND window, operate::WindowInfo* info) {
  auto w = Find(window);
  if (!w) return false;
  HWND fg = SharedForeground();
  Guard g(Lock());
  info->hwnd = w->hwnd;
  info->owner = w->owner;
  info->process_id = CurrentProcessId();
  info->class_name = w->cls->name;
  info->title = w->text;
  info->rect = ScreenRect(*w);
  info->visible = VisibleChain(*w);
  info->enabled = EnabledChain(*w);
  info->foreground = fg == w->hwnd;
  info->message_box = w->message_box;
  // The caller may pass in a structure that was filled before, so the old controls are dropped
  // first.
  info->controls.clear();
  DescribeChildren(*w, 1, info->controls);
  return true;
}

// The picture has the size of the whole window, frame included, and its top left pixel is the
// window's corner. Pixels that no surface covers stay white.
bool RenderLocal(HWND window, operate::Image* image) {
  auto w = Find(window);
  if (!w) return false;
  Guard g(Lock());
  image->width = w->rect.right - w->rect.left;
  image->height = w->rect.bottom - w->rect.top;
  image->pixels.assign(static_cast<std::size_t>(image->width) * image->height, 0xFFFFFF);
  Compose(*w, *image, 0, 0, RECT{0, 0, image->width, image->height});
  return true;
}

// An empty queue is not enough, because the thread may have taken the last input and still be
// handling it. A window that is gone or a queue that is no longer alive counts as nothing pending,
// which ends the wait loops of Tap and DragLocal early.
bool InputPending(HWND window) {
  auto w = Find(window);
  if (!w) return false;
  auto q = w->queue;
  std::lock_guard lk(q->m);
  return q->alive && (!q->input.empty() || q->input_in_hand);
}

// Splits the text into a control and an optional place, finds the target, checks that it is
// visible and enabled, and hands it to Tap. Caption buttons without a control of their own and
// menu commands have no window to tap, so these are sent as messages and return early.
operate::Result ClickLocal(HWND window, std::u16string_view spec, bool wait) {
  // "ID@X,Y": the place within the control; "ID:PART": a scroll part.
  std::u16string_view control = spec;
  std::optional<POINT> point;
  std::u16string_view part;
  // The place form is tried first: "5@10,20" is the point 10,20 of control 5, and "5:page-down" is
  // a part of it. Once there is an "@", a colon is no longer a separator.
  if (auto at = spec.find(u'@'); at != std::u16string_view::npos) {
    control = spec.substr(0, at);
    std::u16string_view where = spec.substr(at + 1);
    auto comma = where.find(u',');
    int x, y;
    if (comma == std::u16string_view::npos || !ParseNumber(where.substr(0, comma), &x) ||
        !ParseNumber(where.substr(comma + 1), &y))
      return {false, "bad place " + std::string(where.begin(), where.end()) + " (write ID@X,Y)"};
    point = POINT{x, y};
  } else if (auto colon = spec.find(u':'); colon != std::u16string_view::npos) {
    control = spec.substr(0, colon);
    part = spec.substr(colon + 1);
  }
  auto w = Find(window);
  if (!w) return {false, "no such window"};
  HWND top = TopLevelOf(window);
  HWND target = nullptr;
  std::shared_ptr<ThreadQueue> q = w->queue;
  {
    // The window is checked before the control is looked for, so that an open dialog is reported
    // as the reason and not a missing control.
    Guard g(Lock());
    if (!VisibleChain(*w)) return {false, "the window is not visible"};
    if (!EnabledChain(*w)) return {false, "the window is disabled (a dialog or message box is open over it)"};
  }
  int id = 0;
  bool numeric = ParseNumber(control, &id);
  // "@10,20" or ":down" without a control means the window itself. A completely empty text does
  // not, and fails below as an unknown name.
  bool itself = control.empty() && (point || !part.empty());
  HWND bar;
  {
    Guard g(Lock());
    bar = FindCommandBar(*w);
  }
  if (itself) {
    target = window;
  } else if (!numeric) {
    int adornment = control == u"close" ? kAdornmentClose : control == u"ok" ? kAdornmentOk
                    : control == u"help"                   ? kAdornmentHelp
                                                           : 0;
    if (!adornment) return {false, "no control named " + std::string(control.begin(), control.end())};
    // A button on the command bar is preferred, because it is a real control that can be tapped
    // like any other.
    if (bar) target = GetDlgItem(bar, adornment);
    if (!target) {
      // The styles are copied under the lock because the calls that follow are made without it.
      DWORD style, ex_style;
      {
        Guard g(Lock());
        style = w->style;
        ex_style = w->ex_style;
      }
      LocalForeground(top);
      if (adornment == kAdornmentClose && (style & WS_SYSMENU)) {
        PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return {};
      }
      if (adornment == kAdornmentOk && (ex_style & WS_EX_CAPTIONOKBTN)) {
        // This is the message a click on an OK button would send to its parent.
        PostMessage(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return {};
      }
      if (adornment == kAdornmentHelp && (ex_style & WS_EX_CONTEXTHELP)) {
        // HELPINFO is passed by pointer, so it is built inside the task and lives until
        // SendMessage returns. The handle is captured by value, so the task holds no reference to
        // the locals of this call.
        RunOnThread(
            q,
            [window]() -> LRESULT {
              HELPINFO info{sizeof(HELPINFO), 1, 0, window, 0, {0, 0}};
              return SendMessage(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            },
            false);
        return {};
      }
      return {false, "the window has no " + std::string(control.begin(), control.end()) + " button"};
    }
  } else {
    {
      Guard g(Lock());
      target = FindControl(*w, id);
    }
    if (!target && bar) {
      // A command of the command bar's menu, chosen as through its popup.
      HMENU menu = CommandBar_GetMenu(bar, 0);
      // 0xFFFFFFFF is what GetMenuState returns for an id that the menu does not have; without a
      // menu the same value is used, so both cases end in "no control".
      UINT state = menu ? GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) : 0xFFFFFFFF;
      if (state != 0xFFFFFFFF) {
        if (state & (MF_GRAYED | MF_DISABLED)) return {false, "menu command " + Number(id) + " is disabled"};
        LocalForeground(top);
        // A zero high word marks the command as coming from a menu.
        PostMessage(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
        return {};
      }
    }
    if (!target) return {false, "no control " + Number(id)};
  }
  {
    // The target is looked up again because the lock was released after it was found, and the
    // window may have been destroyed since.
    auto c = Find(target);
    Guard g(Lock());
    if (!c || !VisibleChain(*c)) return {false, "control " + std::string(control.begin(), control.end()) + " is hidden"};
    if (!EnabledChain(*c)) return {false, "control " + std::string(control.begin(), control.end()) + " is disabled"};
  }
  std::optional<POINT> place;
  {
    auto c = Find(target);
    Guard g(Lock());
    if (!c) return {false, "the control has gone"};
    RECT client = ClientRectInWindow(*c);
    // The caller's point is relative to the client area while Tap takes window coordinates: with a
    // client area at 2,2, the point 10,5 becomes 12,7.
    if (point) place = POINT{client.left + point->x, client.top + point->y};
    if (!part.empty()) {
      bool known;
      RECT r = PartRect(*c, part, &known);
      std::string name(part.begin(), part.end());
      if (!known) return {false, "no scroll part named " + name + " (up, down, page-up, page-down, left, right, page-left, page-right)"};
      // A known part can still be absent, for instance when the control has no such scroll bar.
      if (IsRectEmpty(&r)) return {false, "the control shows no " + name + " part"};
      place = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
  }
  // The window is brought to the front before the input is posted, and only when it is not there
  // already.
  if (SharedForeground() != top) LocalForeground(top);
  return Tap(target, wait, place ? &*place : nullptr);
}

}  // namespace ce::win
