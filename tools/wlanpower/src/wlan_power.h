// WlanPower: the wireless LAN card's power-save level and whether the card is
// used. One modal dialog over a hidden main window; the program ends when the
// dialog closes.
#pragma once
#include "ce/window_types.h"

namespace wlanpower {

// Resources.
inline constexpr int kProgramIcon = 101;
inline constexpr int kMainMenu = 102;
inline constexpr int kPowerDialog = 104;
inline constexpr ce::UINT kTitleString = 1;
inline constexpr ce::UINT kWindowTextString = 2;
inline constexpr ce::UINT kClassString = 3;

// Dialog 104: one radio button per level (1003 + level) and the card's use.
inline constexpr int kLevelButton0 = 1003;
inline constexpr int kLevelButton5 = 1008;
inline constexpr int kUseCardBox = 1010;
inline constexpr ce::DWORD kHighestLevel = 5;

// The main window's command bar.
inline constexpr int kCommandBar = 1;

// Keeps a second instance out.
inline constexpr char16_t kInstanceMutexName[] = u"ZW_SetWlanPowerMutex";

ce::LRESULT MainWndProc(ce::HWND hwnd, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR PowerDlgProc(ce::HWND dialog, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);

}  // namespace wlanpower
