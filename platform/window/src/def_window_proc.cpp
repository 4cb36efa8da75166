// The default handling of window messages.
#include <algorithm>
#include <cstring>

#include "ce/gdi.h"
#include "ce/message.h"
#include "gdi_internal.h"
#include "scroll_bar_internal.h"
#include "window_system.h"

namespace ce {

using namespace win;

namespace {

// Gives messages that a window procedure does not handle itself their default effect, using the
// window record that Find returns; a handle without a record answers 0. The record is shared, so
// its fields are read and written under the global lock. Where a case goes on to paint or send
// messages, an inner scope closes first and releases the lock. Messages without a case of their
// own answer 0.
std::u16string TextOf(LPARAM lp) {
  const auto* p = reinterpret_cast<const char16_t*>(lp);
  return p ? std::u16string(p) : std::u16string();
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return 1;
    case WM_SETTEXT: {
      {
        Guard g(Lock());
        w->text = TextOf(lp);
        if (!w->parent) PublishTopLevel(*w);
        w->frame_dirty = true;
      }
      MarkPaint(w, nullptr, true);
      return 1;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char16_t*>(lp);
      if (!buf || wp == 0) return 0;
      Guard g(Lock());
      // Keeps one place for the terminator: with wp 4 and the text "Hello", n is 3, "Hel" and a
      // zero are written, and 3 is returned. The test for wp 0 above keeps wp - 1 from wrapping
      // round.
      std::size_t n = std::min<std::size_t>(w->text.size(), wp - 1);
      std::copy_n(w->text.begin(), n, buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Guard g(Lock());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        Guard g(Lock());
        brush = w->cls->wc.hbrBackground;
      }
      COLORREF c;
      // When the class brush yields no colour, nothing is filled and the 0 tells the sender that
      // the background was not erased.
      if (!BrushColor(brush, &c)) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, brush);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before the comparison. WM_CLOSE is sent rather than the
      // window destroyed here, so that its own procedure can still refuse.
      if ((wp & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        HWND focus = GetFocus();
        // Focus already on the window or on a descendant stays there; setting it again would take
        // it away from the child.
        if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;
    case WM_SETFONT: {
      {
        Guard g(Lock());
        w->font = reinterpret_cast<HFONT>(wp);
      }
      if (LOWORD(static_cast<std::uintptr_t>(lp))) MarkPaint(w, nullptr, true);
      return 0;
    }
    case WM_GETFONT: {
      Guard g(Lock());
      return reinterpret_cast<LRESULT>(w->font);
    }
    case WM_SETICON: {
      Guard g(Lock());
      // The slot is a reference into the record, so the old icon must be read before the new one
      // is stored.
      HICON& slot = wp == ICON_SMALL ? w->icon_small : w->icon_big;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Guard g(Lock());
      return reinterpret_cast<LRESULT>(wp == ICON_SMALL ? w->icon_small : w->icon_big);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORMSGBOX: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_STATIC));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_STATIC));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_HELP: {
      HWND parent;
      {
        Guard g(Lock());
        parent = w->parent;
      }
      // A parent that leaves the message to this handler sends it on to its own parent, so the
      // request climbs until one answers or no parent is left.
      return parent ? SendMessage(parent, WM_HELP, wp, lp) : 0;
    }
    case WM_POWERBROADCAST:
      return 1;
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      RECT r;
      GetWindowRect(hwnd, &r);
      Guard g(Lock());
      // HitTest gets a point relative to the window's corner: 110,70 on the screen becomes 10,20
      // for a window at 100,50.
      return HitTest(*w, POINT{p.x - r.left, p.y - r.top});
    }
    case WM_NCLBUTTONDOWN:
      if (wp == HTVSCROLL || wp == HTHSCROLL)
        TapScrollBar(hwnd, wp == HTVSCROLL ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    default:
      return 0;
  }
}

}  // namespace ce
