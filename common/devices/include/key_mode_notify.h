// How the key-mode tray icon learns of a new key mode: the window message
// WM_KEYMODE_NOTIFY (wParam the new KeyMode, 0 to 8; lParam 0) posted to the
// windows of its class. The keyboard driver posts it whenever the key mode
// changes; any process that finds such a window may post it.
#pragma once
#include <cstdint>

inline constexpr std::uint32_t WM_KEYMODE_NOTIFY = 0x464;
inline constexpr char16_t kKeyModeWindowClass[] = u"vMorlanHotwatcher";
