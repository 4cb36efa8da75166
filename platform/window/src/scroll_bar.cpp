// Scroll bars of windows: their state, their place in the frame, drawing,
// and taps on their arrows, page areas and thumb.
#include <algorithm>

#include "ce/gdi.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "control_support.h"
#include "scroll_bar_internal.h"

namespace ce::win {

namespace {

// Anything but SB_VERT counts as horizontal here, so a bar number that comes from a program goes
// through ValidBar first.
DWORD BarStyle(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// SB_BOTH is refused too: the number is used as an index into the window's scroll array.
bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// Something to scroll: the range is larger than the page.
bool Scrolls(const Window::ScrollBar& s) {
  // Counted in 64 bits, as a range from a large negative min to a large max does not fit an int.
  long long range = static_cast<long long>(s.max) - s.min + 1;
  // A page of 0 means that no page size was given. With the range 0..99, a page of 100 leaves
  // nothing to scroll and a page of 99 leaves one step.
  return s.max > s.min && (s.page == 0 || range > static_cast<long long>(s.page));
}

// The last position shows the final page against the end of the range: 0..99 with a page of 10
// stops at 90. It never falls below min, which the clamp in SetScrollInfo depends on.
int MaxPos(const Window::ScrollBar& s) {
  return s.page == 0 ? s.max : std::max(s.min, s.max - static_cast<int>(s.page) + 1);
}

// The whole bar in window coordinates (empty when not shown).
RECT BarRect(const Window& w, int bar) {
  if (!(w.style & BarStyle(bar))) return RECT{};
  // The bar styles are masked out so that the insets describe the frame alone; the bar is then
  // laid just inside it.
  Insets in = FrameInsets(w.style & ~(WS_VSCROLL | WS_HSCROLL), w.ex_style, w.parent == nullptr);
  int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  // With both bars shown, each stops 13 pixels short and leaves a corner square. In a 100 x 80
  // window with insets of 1, the vertical bar covers x 86..99, y 1..66 and the horizontal one x
  // 1..86, y 66..79.
  bool both = (w.style & WS_VSCROLL) && (w.style & WS_HSCROLL);
  if (bar == SB_VERT)
    return RECT{width - in.right - kScrollBarSize, in.top, width - in.right,
                height - in.bottom - (both ? kScrollBarSize : 0)};
  return RECT{in.left, height - in.bottom - kScrollBarSize, width - in.right - (both ? kScrollBarSize : 0),
              height - in.bottom};
}

// Part `part` of a bar running from `lo` to `hi` along its length.
void PartSpan(const Window::ScrollBar& s, int lo, int hi, ScrollPart part, int* a, int* b) {
  int length = hi - lo;
  // A bar shorter than two arrows is halved between them, which leaves no track.
  int arrow = std::min(kScrollBarSize, length / 2);
  int track_lo = lo + arrow, track_hi = hi - arrow;
  *a = *b = 0;
  switch (part) {
    case ScrollPart::kLineUp:
      *a = lo, *b = lo + arrow;
      return;
    case ScrollPart::kLineDown:
      *a = hi - arrow, *b = hi;
      return;
    default:
      break;
  }
  int track = track_hi - track_lo;
  // With nothing to scroll only the arrows have a span; the other parts keep 0..0, which
  // ScrollPartRect turns into an empty rectangle.
  if (!Scrolls(s) || track <= 0) return;
  long long range = static_cast<long long>(s.max) - s.min + 1;
  // The thumb takes the page's share of the track, but at least 8 pixels; without a page it has
  // the size of an arrow. A bar from 0 to 126 has a track of 100, so the range 0..99 with a page
  // of 10 gives a thumb of 10.
  int thumb = s.page == 0 ? std::min(track, kScrollBarSize)
                          : static_cast<int>(std::max<long long>(8, track * static_cast<long long>(s.page) / range));
  // On a track shorter than that minimum the thumb fills it, so track - thumb below is never
  // negative.
  thumb = std::min(thumb, track);
  int span = MaxPos(s) - s.min;
  // The free part of the track is shared out over the positions. In the example above, position 45
  // of 90 puts the thumb at 13 + 90 * 45 / 90 = 58, so page up is 13..58, the thumb 58..68 and
  // page down 68..113.
  int at = track_lo + (span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (s.pos - s.min) / span) : 0);
  if (part == ScrollPart::kThumb) *a = at, *b = at + thumb;
  if (part == ScrollPart::kPageUp) *a = track_lo, *b = at;
  if (part == ScrollPart::kPageDown) *a = at + thumb, *b = track_hi;
}

}  // namespace

// Only the extent along the bar's length is replaced by the part's span; across it, a part is as
// thick as the bar.
RECT ScrollPartRect(const Window& w, int bar, ScrollPart part) {
  RECT r = BarRect(w, bar);
  if (IsRectEmpty(&r) || part == ScrollPart::kNone) return RECT{};
  int a, b;
  if (bar == SB_VERT) {
    PartSpan(w.scroll[bar], r.top, r.bottom, part, &a, &b);
    r.top = a, r.bottom = b;
  } else {
    PartSpan(w.scroll[bar], r.left, r.right, part, &a, &b);
    r.left = a, r.right = b;
  }
  return b > a ? r : RECT{};
}

// The client area is tried first, then the bars, then the caption; what is left of the window is
// border. The point is relative to the window's top left corner.
LRESULT HitTest(const Window& w, POINT p) {
  int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return HTNOWHERE;
  RECT c = ClientRectInWindow(w);
  if (PtInRect(&c, p)) return HTCLIENT;
  for (int bar : {SB_VERT, SB_HORZ}) {
    RECT r = BarRect(w, bar);
    if (PtInRect(&r, p)) return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
  }
  Insets in = FrameInsets(w.style & ~(WS_VSCROLL | WS_HSCROLL), w.ex_style, w.parent == nullptr);
  // The caption style is more than one bit, hence the comparison with the whole mask. The left
  // inset serves as the thickness of the top edge: rows above it are border, not caption.
  if ((w.style & WS_CAPTION) == WS_CAPTION && p.y >= in.left && p.y < in.top) return HTCAPTION;
  return HTBORDER;
}

// Geometry and state are copied under the lock and drawn after it is released, so no drawing call
// runs with the window lock held.
void PaintScrollBars(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  RECT bars[2], parts[2][5], corner{};
  Window::ScrollBar state[2];
  {
    Guard g(Lock());
    for (int bar : {SB_HORZ, SB_VERT}) {
      bars[bar] = BarRect(*w, bar);
      state[bar] = w->scroll[bar];
      int k = 0;
      // This order fixes the indexes used below: 0 and 4 are the arrows, 2 is the thumb.
      for (ScrollPart p :
           {ScrollPart::kLineUp, ScrollPart::kPageUp, ScrollPart::kThumb, ScrollPart::kPageDown, ScrollPart::kLineDown})
        parts[bar][k++] = ScrollPartRect(*w, bar, p);
    }
    if (!IsRectEmpty(&bars[SB_VERT]) && !IsRectEmpty(&bars[SB_HORZ]))
      corner = RECT{bars[SB_VERT].left, bars[SB_HORZ].top, bars[SB_VERT].right, bars[SB_HORZ].bottom};
  }
  if (IsRectEmpty(&bars[SB_VERT]) && IsRectEmpty(&bars[SB_HORZ])) return;
  HDC dc = GetWindowDC(hwnd);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Each channel is moved halfway to white: 192 becomes 223.
  HBRUSH track =
      CreateSolidBrush(RGB((GetRValue(face) + 255) / 2, (GetGValue(face) + 255) / 2, (GetBValue(face) + 255) / 2));
  for (int bar : {SB_HORZ, SB_VERT}) {
    const RECT& r = bars[bar];
    if (IsRectEmpty(&r)) continue;
    FillRect(dc, &r, track);  // the track, lighter than a button
    // A shown bar with nothing to scroll gets disabled arrows, and its thumb rectangle is empty.
    bool enabled = Scrolls(state[bar]);
    bool vertical = bar == SB_VERT;
    DrawArrowButton(dc, parts[bar][0], vertical ? Arrow::kUp : Arrow::kLeft, enabled);
    DrawArrowButton(dc, parts[bar][4], vertical ? Arrow::kDown : Arrow::kRight, enabled);
    if (!IsRectEmpty(&parts[bar][2])) {
      RECT thumb = parts[bar][2];
      DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
  }
  if (!IsRectEmpty(&corner)) FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  DeleteObject(track);
  ReleaseDC(hwnd, dc);
}

// The part is found under the lock, but the messages are sent after it is released, since the
// window's procedure will usually call back into the scroll functions.
void TapScrollBar(HWND hwnd, int bar, POINT screen_point) {
  auto w = Find(hwnd);
  if (!w || !ValidBar(bar)) return;
  WORD request = 0;
  int pos = 0;
  bool found = false;
  {
    Guard g(Lock());
    // A child's rectangle is relative to its parent's client area, so the parent's client origin
    // is added. With that origin at (10, 40) and the child at (5, 5), a tap at (20, 50) is the
    // child's own (5, 5).
    POINT o{w->rect.left, w->rect.top};
    if (w->parent) {
      if (auto p = Find(w->parent)) {
        POINT po = ClientOriginOnScreen(*p);
        o = POINT{po.x + w->rect.left, po.y + w->rect.top};
      }
    }
    POINT p{screen_point.x - o.x, screen_point.y - o.y};
    const std::pair<ScrollPart, WORD> kRequests[] = {{ScrollPart::kLineUp, SB_LINEUP},
                                                     {ScrollPart::kLineDown, SB_LINEDOWN},
                                                     {ScrollPart::kPageUp, SB_PAGEUP},
                                                     {ScrollPart::kPageDown, SB_PAGEDOWN},
                                                     {ScrollPart::kThumb, SB_THUMBPOSITION}};
    if (!Scrolls(w->scroll[bar])) return;  // a disabled bar takes no taps
    for (auto [part, req] : kRequests) {
      RECT r = ScrollPartRect(*w, bar, part);
      if (PtInRect(&r, p)) {
        request = req;
        found = true;
        break;
      }
    }
    pos = w->scroll[bar].pos;
  }
  if (!found) return;
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  // Only the low 16 bits of the position fit in the message: 70000 arrives as 4464. GetScrollInfo
  // gives the whole value. A tap on the thumb reports the current position and moves nothing.
  WPARAM wp = request == SB_THUMBPOSITION ? MAKEWPARAM(request, static_cast<WORD>(pos)) : request;
  SendMessage(hwnd, msg, wp, 0);
  SendMessage(hwnd, msg, SB_ENDSCROLL, 0);
}

namespace {

// Shows or hides a bar: the style follows, the frame is drawn again and the
// window hears of its new client size.
void ShowBar(const std::shared_ptr<Window>& w, int bar, bool show) {
  DWORD flag = BarStyle(bar);
  {
    Guard g(Lock());
    bool shown = (w->style & flag) != 0;
    // No change means no repaint and no WM_SIZE. This also ends the recursion when a WM_SIZE
    // handler asks for the same bar state again.
    if (shown == show) return;
    w->style = show ? (w->style | flag) : (w->style & ~flag);
    w->frame_dirty = true;
    // The shared table holds a copy of a top-level window's style. Its lock is taken here inside
    // Lock(), so code that runs with the table locked must not take Lock().
    if (!w->parent) PublishTopLevel(*w);
  }
  MarkPaint(w, nullptr, true);
  RECT c;
  // Read after the style has changed, so WM_SIZE carries the size with the bar already counted.
  GetClientRect(w->hwnd, &c);
  CallProc(w->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
}

std::shared_ptr<Window> BarWindow(HWND hwnd, int bar) {
  auto w = FindOrFail(hwnd);
  if (w && !ValidBar(bar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w;
}

}  // namespace

}  // namespace ce::win

namespace ce {

using namespace win;

// Merges the masked fields into the bar's state, then shows, hides or repaints the bar. Returns
// the position after clamping, which may differ from the one asked for.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  auto w = BarWindow(hwnd, bar);
  if (!w || !info) return 0;
  bool needed;
  int pos;
  {
    Guard g(Lock());
    auto& s = w->scroll[bar];
    if (info->fMask & SIF_RANGE) {
      s.min = info->nMin;
      // A reversed range shrinks to its minimum: 10..5 is kept as 10..10.
      s.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s.page = info->nPage;
    long long range = static_cast<long long>(s.max) - s.min + 1;
    if (static_cast<long long>(s.page) > range) s.page = static_cast<UINT>(range);
    if (info->fMask & SIF_POS) s.pos = info->nPos;
    // Clamped after range and page are set, and even without SIF_POS, as a new range or page can
    // leave the old position outside. With 0..99 and a page of 10, position 95 becomes 90.
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
    needed = Scrolls(s);
    pos = s.pos;
  }
  // SIF_DISABLENOSCROLL keeps a bar with nothing to scroll on screen, disabled; without the flag
  // it is hidden.
  bool show = needed || (info->fMask & SIF_DISABLENOSCROLL);
  bool shown;
  {
    Guard g(Lock());
    shown = (w->style & BarStyle(bar)) != 0;
  }
  if (show != shown)
    ShowBar(w, bar, show);
  else if (redraw && shown)
    PaintScrollBars(hwnd);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  auto w = BarWindow(hwnd, bar);
  if (!w || !info) return 0;
  Guard g(Lock());
  const auto& s = w->scroll[bar];
  if (info->fMask & SIF_RANGE) info->nMin = s.min, info->nMax = s.max;
  if (info->fMask & SIF_PAGE) info->nPage = s.page;
  if (info->fMask & SIF_POS) info->nPos = s.pos;
  // No separate drag position is kept, so the track position is the current one.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.pos;
  return 1;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  int old = GetScrollPos(hwnd, bar);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return old;
}

// A failure also gives 0, the same as a real position of 0.
int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
  // Checked here because SetScrollInfo returns a position, and a 0 from it would not tell failure
  // from success.
  if (!BarWindow(hwnd, bar)) return 0;
  SetScrollInfo(hwnd, bar, &info, redraw);
  return 1;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &info)) return 0;
  if (min) *min = info.nMin;
  if (max) *max = info.nMax;
  return 1;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  // Handled before ValidBar, which refuses SB_BOTH. Each bar that changes sends its own WM_SIZE.
  if (bar == SB_BOTH) {
    ShowBar(w, SB_HORZ, show != 0);
    ShowBar(w, SB_VERT, show != 0);
    return 1;
  }
  if (!ValidBar(bar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ShowBar(w, bar, show != 0);
  return 1;
}

}  // namespace ce
