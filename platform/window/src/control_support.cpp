#include "control_support.h"

#include "ce/message.h"
#include "window_system.h"

namespace ce::win {

HBRUSH PaintControlBackground(HWND hwnd, HDC dc, UINT ctlcolor_message) {
  HWND parent = GetParent(hwnd);
  HBRUSH brush = nullptr;
  if (parent) brush = reinterpret_cast<HBRUSH>(SendMessage(parent, ctlcolor_message, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProc(hwnd, ctlcolor_message, reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(hwnd)));
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, brush);
  return brush;
}

void RegisterControlClass(const char16_t* name, WNDPROC proc, HBRUSH background) {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kControlExtraBytes;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterSystemClass(wc);
}

}  // namespace ce::win
