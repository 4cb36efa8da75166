// Painting: update areas, WM_PAINT, BeginPaint/EndPaint, and the frames
// (borders and captions) that the platform draws around windows.
#include <algorithm>

#include "ce/gdi.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "gdi_internal.h"
#include "scroll_bar_internal.h"
#include "window_system.h"

namespace ce::win {

// Adds an area to what the window must repaint and enters the window in its thread's paint set.
// The queue's mutex is taken inside the global lock, the same order as in ClearPaint; keep that
// order, since the reverse could deadlock.
void MarkPaint(const std::shared_ptr<Window>& w, const RECT* client_rect, bool erase) {
  if (!w) return;
  std::shared_ptr<ThreadQueue> q;
  {
    Guard g(Lock());
    if (w->destroyed || !VisibleChain(*w)) return;
    RECT c = ClientRectInWindow(*w);
    RECT all{0, 0, c.right - c.left, c.bottom - c.top};
    RECT add = all;
    if (client_rect) IntersectRect(&add, client_rect, &all);
    // A dirty frame queues the window even when no client area is left to paint, because the frame
    // is drawn from BeginPaint.
    if (IsRectEmpty(&add) && !w->frame_dirty) return;
    // The update area is a single bounding rectangle: 0,0,10,10 joined with 20,20,30,30 becomes
    // 0,0,30,30.
    if (w->needs_paint)
      UnionRect(&w->update, &w->update, &add);
    else
      w->update = add;
    w->needs_paint = true;
    // A request to erase stays set through later calls without one, until ClearPaint resets it.
    w->needs_erase = w->needs_erase || erase;
    q = w->queue;
    std::lock_guard lk(q->m);
    q->paint.insert(w->hwnd);
  }
  // The thread is woken after both locks are released, so it does not run straight into them.
  q->Wake();
}

void ClearPaint(Window& w) {
  Guard g(Lock());
  w.needs_paint = false;
  w.needs_erase = false;
  w.update = RECT{0, 0, 0, 0};
  std::lock_guard lk(w.queue->m);
  w.queue->paint.erase(w.hwnd);
}

// Copies what it needs under the lock and draws without it. A frame that is not dirty returns at
// once, so BeginPaint can call this every time.
void PaintFrame(const std::shared_ptr<Window>& w) {
  DWORD style, ex_style;
  bool active, top_level;
  std::u16string title;
  {
    Guard g(Lock());
    if (!w->frame_dirty) return;
    // The flag is cleared before the drawing, so a change that arrives meanwhile marks the frame
    // again and is not lost.
    w->frame_dirty = false;
    style = w->style;
    ex_style = w->ex_style;
    top_level = w->parent == nullptr;
    active = w->queue->active == w->hwnd;
    title = w->text;
  }
  PaintScrollBars(w->hwnd);
  // The scroll bars are painted separately, so their styles are masked out and the insets cover
  // only borders and caption.
  Insets in = FrameInsets(style & ~(WS_VSCROLL | WS_HSCROLL), ex_style, top_level);
  if (in.left == 0 && in.top == 0) return;
  HDC dc = GetWindowDC(w->hwnd);
  auto d = FindDC(dc);
  RECT whole{0, 0, d->target->Width(), d->target->Height()};
  if (ex_style & WS_EX_CLIENTEDGE) {
    RECT r = whole;
    // With both a border and a client edge, the black line is outermost and the sunken edge lies
    // one pixel inside it.
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) {
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&r, -1, -1);
    }
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  } else if (in.left > 0) {
    FrameRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (in.left > 1) {
      RECT r = whole;
      InflateRect(&r, -1, -1);
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a plain
  // bit test would give bordered windows a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int b = in.left;
    RECT bar{b, b, whole.right - b, b + CaptionHeight()};
    HBRUSH brush = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
    int right = bar.right - 2;
    // Buttons are laid from right to left, 16 wide with a gap of 2. With bar.right at 200 the
    // first spans 182 to 198 and the next 164 to 180; `right` then also limits the title.
    auto button = [&](UINT kind) {
      RECT r{right - 16, bar.top + 2, right, bar.bottom - 2};
      DrawFrameControl(dc, &r, DFC_CAPTION, kind);
      right -= 18;
    };
    if (style & WS_SYSMENU) button(DFCS_CAPTIONCLOSE);
    if (ex_style & WS_EX_CAPTIONOKBTN) button(DFCS_CAPTIONOKBTN);
    if (ex_style & WS_EX_CONTEXTHELP) button(DFCS_CAPTIONHELP);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT tr{bar.left + 4, bar.top, right, bar.bottom};
    DrawText(dc, title, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  ReleaseDC(w->hwnd, dc);
}

}  // namespace ce::win

namespace ce {

using namespace win;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto w = FindOrFail(hwnd);
  if (!w || !ps) return nullptr;
  PaintFrame(w);
  bool erase;
  RECT update;
  {
    Guard g(Lock());
    // The erase flag and the area must be read before ClearPaint resets them.
    erase = w->needs_erase;
    update = w->needs_paint ? w->update : RECT{0, 0, 0, 0};
  }
  // Clearing comes before the program draws, so an area invalidated during painting is kept for
  // another WM_PAINT.
  ClearPaint(*w);
  HDC dc = GetDC(hwnd);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = update;
  // fErase is set when the window's handler returned 0, which tells the painter that the
  // background is still to be erased.
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? 0 : 1;
  return dc;
}

// Only the DC is given back here; BeginPaint has already cleared the update area.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return 0;
  ReleaseDC(hwnd, ps->hdc);
  return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  // A null handle marks each window that AllWindows returns, in full and whatever rectangle was
  // given.
  if (hwnd == nullptr) {
    for (auto& w : AllWindows()) MarkPaint(w, nullptr, erase != 0);
    return 1;
  }
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  MarkPaint(w, r, erase != 0);
  return 1;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  ClearPaint(*w);
  return 1;
}

BOOL GetUpdateRect(HWND hwnd, RECT* r, BOOL) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  if (r) *r = w->needs_paint ? w->update : RECT{0, 0, 0, 0};
  return w->needs_paint ? 1 : 0;
}

// Sends WM_PAINT directly, so the painting is done before this returns and does not wait for the
// message loop.
BOOL UpdateWindow(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  bool pending;
  {
    Guard g(Lock());
    pending = w->needs_paint || w->frame_dirty;
  }
  if (pending) {
    {
      Guard g(Lock());
      // When only the frame is dirty, the update area is emptied so that BeginPaint reports no
      // client area to repaint.
      if (!w->needs_paint) w->update = RECT{0, 0, 0, 0};
      w->needs_paint = true;
    }
    SendMessage(hwnd, WM_PAINT, 0, 0);
  }
  return 1;
}

}  // namespace ce
