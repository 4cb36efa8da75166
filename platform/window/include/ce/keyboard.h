// Keys: virtual key codes, key states, key events (keybd_event: what the
// keyboard driver or a program that types into another one produces) and hot
// keys. Key events go to the terminal's foreground window (its thread's focus
// window); a key registered as a hot key goes to the window that registered
// it instead, as WM_HOTKEY. Both work across the terminal's processes.
#pragma once
#include "ce/window_types.h"

namespace ce {

inline constexpr BYTE VK_LBUTTON = 0x01;
inline constexpr BYTE VK_BACK = 0x08;
inline constexpr BYTE VK_TAB = 0x09;
inline constexpr BYTE VK_RETURN = 0x0D;
inline constexpr BYTE VK_SHIFT = 0x10;
inline constexpr BYTE VK_CONTROL = 0x11;
inline constexpr BYTE VK_MENU = 0x12;
inline constexpr BYTE VK_ESCAPE = 0x1B;
inline constexpr BYTE VK_SPACE = 0x20;
inline constexpr BYTE VK_PRIOR = 0x21;
inline constexpr BYTE VK_NEXT = 0x22;
inline constexpr BYTE VK_END = 0x23;
inline constexpr BYTE VK_HOME = 0x24;
inline constexpr BYTE VK_LEFT = 0x25;
inline constexpr BYTE VK_UP = 0x26;
inline constexpr BYTE VK_RIGHT = 0x27;
inline constexpr BYTE VK_DOWN = 0x28;
inline constexpr BYTE VK_INSERT = 0x2D;
inline constexpr BYTE VK_DELETE = 0x2E;
inline constexpr BYTE VK_LWIN = 0x5B;
inline constexpr BYTE VK_F1 = 0x70;
inline constexpr BYTE VK_F4 = 0x73;
inline constexpr BYTE VK_F21 = 0x84;
inline constexpr BYTE VK_F24 = 0x87;

// The state of a key as the calling thread's messages have shown it so far
// (high bit: down; low bit: toggled).
short GetKeyState(int vk);
// The state of a key on the terminal now (high bit: down).
short GetAsyncKeyState(int vk);

inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
inline constexpr DWORD KEYEVENTF_SILENT = 0x0004;  // no key click
// One key going down or up, as from the keyboard.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, std::uintptr_t extra_info);

// Hot keys: registered for the terminal (another registration of the same key
// and modifiers fails with 1409). WM_HOTKEY: wParam the id, lParam the
// modifiers in the low word (with MOD_KEYUP for a release) and the key in the
// high word.
inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;
inline constexpr UINT MOD_WIN = 0x0008;
inline constexpr UINT MOD_KEYUP = 0x1000;  // also report the key's release
inline constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
inline constexpr DWORD ERROR_HOTKEY_NOT_REGISTERED = 1419;
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);

}  // namespace ce
