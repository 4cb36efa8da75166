/*
 * Paints a control's background in the colour its parent chooses, draws push buttons with an arrow
 * on them, and registers the window classes of controls. The drawing functions work on the
 * caller's device context, and nothing is kept here between calls.
 */
#include "control_support.h"

#include <algorithm>

#include "ce/message.h"
#include "window_system.h"

namespace ce::win {

HBRUSH PaintControlBackground(HWND hwnd, HDC dc, UINT ctlcolor_message) {
  HWND parent = GetParent(hwnd);
  HBRUSH brush = nullptr;
  if (parent) brush = reinterpret_cast<HBRUSH>(SendMessage(parent, ctlcolor_message, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(hwnd)));
  // Without a parent, or when the parent gives no brush, the default handling supplies one.
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProc(hwnd, ctlcolor_message, reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(hwnd)));
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, brush);
  return brush;
}

void DrawArrowButton(HDC dc, const RECT& r, Arrow arrow, bool enabled, bool pushed) {
  RECT face = r;
  DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  int w = r.right - r.left, h = r.bottom - r.top;
  // The triangle grows with the shorter side but stays at 2 to 4 rows: a 16 by 12 button gives 12
  // / 4 = 3.
  int rows = std::clamp(std::min(w, h) / 4, 2, 4);
  int cx = (r.left + r.right) / 2 + (pushed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pushed ? 1 : 0);
  COLORREF ink = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
  for (int i = 0; i < rows; ++i)
    for (int k = -i; k <= i; ++k) {
      int along = i - rows / 2;  // from the point of the triangle to its base
      switch (arrow) {
        case Arrow::kUp:
          SetPixel(dc, cx + k, cy + along, ink);
          break;
        case Arrow::kDown:
          SetPixel(dc, cx + k, cy - along, ink);
          break;
        case Arrow::kLeft:
          SetPixel(dc, cx + along, cy + k, ink);
          break;
        case Arrow::kRight:
          SetPixel(dc, cx - along, cy + k, ink);
          break;
      }
    }
}

void RegisterControlClass(const char16_t* name, WNDPROC proc, HBRUSH background) {
  WNDCLASS wc{};
  // A global class can be used by every module of the process, not only by the one that registers
  // it.
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kControlExtraBytes;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterSystemClass(wc);
}

}  // namespace ce::win
