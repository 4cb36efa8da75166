// Hotwatcher: the keypad's key mode as an icon in the task bar's
// notification area, changed whenever its hidden window hears of a new mode.
#pragma once
#include <cstdint>

#include "ce/window_types.h"

namespace hotwatcher {

inline constexpr ce::UINT kTitleString = 103;
// The tray icon's callback message: taps get the default processing.
inline constexpr ce::UINT kTrayCallbackMessage = 0x40A;
// The icon shown until the key mode is known.
inline constexpr int kStartIcon = 135;

// The icon of each key mode, 0 to 8.
inline constexpr int kKeyModeIconTable[] = {134, 135, 130, 133, 129, 131, 132, 139, 140};
inline constexpr std::uint32_t kKeyModes = sizeof kKeyModeIconTable / sizeof kKeyModeIconTable[0];

ce::LRESULT WatcherWndProc(ce::HWND hwnd, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
// The icon the tray entry shows now; null before the window's creation and
// after its destruction.
ce::HICON ShownIcon();
// jq6xxapi's GetKeyMode, bound by ordinal at the start.
extern std::int32_t (*GetKeyMode)();

}  // namespace hotwatcher
