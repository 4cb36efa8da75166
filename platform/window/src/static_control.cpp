// The static control: a text (left, centred, right), an icon or a bitmap.
#include <string>

#include "ce/controls.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "control_support.h"
#include "text_fit.h"
#include "window_system.h"

namespace ce::win {

namespace {

// The image shown and who must delete it: owns_image is true only for one the control loaded from
// its own text. An image handed in by message stays the sender's.
struct StaticState {
  HGDIOBJ image = nullptr;
  bool owns_image = false;
  bool pressed = false;
};

DWORD Type(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & SS_TYPEMASK; }

// "#101" names resource 101, anything else a named resource.
ResourceId ImageName(const std::u16string& text) {
  if (text.size() > 1 && text[0] == u'#') {
    int n = 0;
    // Reading stops at the first character that is no digit, so "#12a" gives 12. A lone "#"
    // doesn't get here and counts as a name.
    for (std::size_t i = 1; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) n = n * 10 + (text[i] - u'0');
    return ResourceId(n);
  }
  return ResourceId(text);
}

// Swaps the image for the one the window text names, at creation and after each text change. The
// old image is dropped first, even if nothing replaces it.
void LoadImageFromText(HWND h, StaticState* s) {
  if (s->owns_image && s->image) DeleteObject(s->image);
  s->image = nullptr;
  s->owns_image = false;
  DWORD type = Type(h);
  if (type != SS_ICON && type != SS_BITMAP) return;
  std::u16string text = GetWindowText(h);
  if (text.empty()) return;
  auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(h, GWL_HINSTANCE));
  s->image = type == SS_ICON ? LoadIcon(inst, ImageName(text)) : LoadBitmap(inst, ImageName(text));
  // A failed load leaves a null image and nothing to delete.
  s->owns_image = s->image != nullptr;
}

// An icon or bitmap static takes the size of its image (its template may
// give it none), unless it centres the image in the size it was given.
void FitToImage(HWND h, const StaticState* s) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  const DWORD type = style & SS_TYPEMASK;
  if (!s->image || (style & SS_CENTERIMAGE) || (type != SS_ICON && type != SS_BITMAP)) return;
  int w = GetSystemMetrics(SM_CXICON), hgt = GetSystemMetrics(SM_CYICON);
  BITMAP bm;
  if (type == SS_BITMAP) {
    // If the bitmap can't be read, the control keeps the size it has.
    if (!GetObject(s->image, sizeof bm, &bm)) return;
    w = bm.bmWidth;
    hgt = bm.bmHeight;
  }
  // Only the size changes; the zeros for the position are ignored because of SWP_NOMOVE.
  SetWindowPos(h, nullptr, 0, 0, w, hgt, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND h, StaticState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  // The background comes first in every case, so an image control without an image still shows a
  // clean area.
  PaintControlBackground(h, dc, WM_CTLCOLORSTATIC);
  RECT r;
  GetClientRect(h, &r);
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  DWORD type = style & SS_TYPEMASK;
  if (type == SS_ICON || type == SS_BITMAP) {
    if (s->image) {
      int w = 32, hgt = 32;
      BITMAP bm;
      if (type == SS_BITMAP && GetObject(s->image, sizeof bm, &bm)) {
        w = bm.bmWidth;
        hgt = bm.bmHeight;
      }
      int x = 0, y = 0;
      if (style & SS_CENTERIMAGE) {
        // With a client width of 100 and a bitmap of 40, x is 30. An image wider than the control
        // gets a negative x and is cut on both sides alike.
        x = (r.right - w) / 2;
        y = (r.bottom - hgt) / 2;
      }
      if (type == SS_ICON) {
        DrawIcon(dc, x, y, s->image);
      } else {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s->image);
        BitBlt(dc, x, y, w, hgt, mem, 0, 0, SRCCOPY);
        // The bitmap must leave the memory context before that is deleted, as it outlives this
        // paint and can be selected again at the next.
        SelectObject(mem, old);
        DeleteDC(mem);
      }
    }
  } else {
    UINT fmt = DT_WORDBREAK;
    if (type == SS_CENTER) fmt |= DT_CENTER;
    if (type == SS_RIGHT) fmt |= DT_RIGHT;
    // This replaces the flags rather than adding to them, which drops the word wrapping. It must
    // therefore come before DT_NOPREFIX is added.
    if (type == SS_LEFTNOWORDWRAP) fmt = DT_SINGLELINE;
    if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    const std::u16string text = GetWindowText(h);
    CheckTextFits(h, dc, text, r, fmt);
    DrawText(dc, text, &r, fmt);
  }
  EndPaint(h, &ps);
}

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      // The state is made at this first step because WM_CREATE and the later messages use it
      // without a check.
      MakeControlState<StaticState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE: {
      auto* s = ControlState<StaticState>(h);
      // Loading comes before fitting, since the size is taken from the loaded image.
      LoadImageFromText(h, s);
      FitToImage(h, s);
      return 0;
    }
    case WM_NCDESTROY: {
      auto* s = ControlState<StaticState>(h);
      // The image goes before the state does, as the state holds its only record here.
      if (s && s->owns_image && s->image) DeleteObject(s->image);
      DropControlState<StaticState>(h);
      return 0;
    }
    case WM_SETTEXT: {
      // The default handling runs first to store the new text, which LoadImageFromText then reads
      // back from the window.
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      auto* s = ControlState<StaticState>(h);
      LoadImageFromText(h, s);
      FitToImage(h, s);
      InvalidateRect(h, nullptr, 1);
      return r;
    }
    case STM_SETIMAGE:
    case STM_SETICON: {
      auto* s = ControlState<StaticState>(h);
      HGDIOBJ old = s->image;
      // An image the control loaded itself is deleted and null is returned, so the sender never
      // receives a dead handle. Any other old image is returned for the sender to deal with.
      if (s->owns_image && old) {
        DeleteObject(old);
        old = nullptr;
      }
      // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam.
      s->image = reinterpret_cast<HGDIOBJ>(msg == STM_SETICON ? wp : static_cast<WPARAM>(lp));
      s->owns_image = false;
      FitToImage(h, s);
      InvalidateRect(h, nullptr, 1);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(ControlState<StaticState>(h)->image);
    case WM_PAINT:
      Paint(h, ControlState<StaticState>(h));
      return 0;
    case WM_ENABLE:
      // Disabled text is drawn gray, so a change of this state needs a repaint.
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      ControlState<StaticState>(h)->pressed = true;
      return 0;
    case WM_LBUTTONUP: {
      auto* s = ControlState<StaticState>(h);
      // A click is told only if the press began on this control and its style has SS_NOTIFY. The
      // press is forgotten either way.
      if (s->pressed && (GetWindowLong(h, GWL_STYLE) & SS_NOTIFY)) NotifyParent(h, STN_CLICKED);
      s->pressed = false;
      return 0;
    }
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterStaticClass() { RegisterControlClass(WC_STATIC, StaticProc); }

}  // namespace ce::win
