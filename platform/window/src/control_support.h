// What the platform's controls share: their private state behind the first
// extra window bytes, and the colours their parent chooses for them.
#pragma once
#include "ce/gdi.h"
#include "ce/window.h"

namespace ce::win {

inline constexpr int kControlExtraBytes = sizeof(LONG_PTR);

template <class T>
T* ControlState(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0));
}
template <class T>
T* MakeControlState(HWND hwnd) {
  auto* s = new T;
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}
template <class T>
void DropControlState(HWND hwnd) {
  delete ControlState<T>(hwnd);
  SetWindowLongPtr(hwnd, 0, 0);
}

// Asks the parent for the control's colours (WM_CTLCOLOR...), sets them in
// the context and paints the background; returns the brush used.
HBRUSH PaintControlBackground(HWND hwnd, HDC dc, UINT ctlcolor_message);

// A push button with a triangle on it, pointing one way: the arrows of
// scroll bars, of a tab row that does not fit, of up-down controls and of
// combo boxes.
enum class Arrow { kUp, kDown, kLeft, kRight };
void DrawArrowButton(HDC dc, const RECT& r, Arrow arrow, bool enabled, bool pushed = false);

// Registers a control class of the platform.
void RegisterControlClass(const char16_t* name, WNDPROC proc, HBRUSH background = nullptr);

}  // namespace ce::win
