// Icons in the task bar's notification area (the "tray"), shared by a
// terminal's processes. A tap on an icon sends its window the callback
// message with the icon's id in wParam and the mouse message in lParam.
#pragma once
#include "ce/window_types.h"

namespace ce {

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  char16_t szTip[64];
};

// Adds, changes or removes the icon (hWnd, uID). Fails when adding one that
// exists, changing or removing one that does not, or when the area is full.
BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);

}  // namespace ce
