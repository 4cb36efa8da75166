// Message boxes: a modal window with a text, an optional icon and a set of
// buttons, answered by the operator (on a running terminal `termsim answer`
// presses one of its buttons; tests use ce::AnswerMessageBox, operate.h).
#pragma once
#include <string_view>

#include "ce/window.h"

namespace ce {

// The class name of message box windows.
inline constexpr char16_t kMessageBoxClass[] = u"MessageBox";

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Shows the box (owned by `owner`, which is disabled while it is open) and
// returns the id of the button pressed (IDOK, IDCANCEL, IDYES, ... of
// dialog.h); closing it counts as Cancel where there is one, else as the only
// button. 0 when the box cannot be made.
int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);
// Plays the system sound of a box type (the terminal has no speaker here).
BOOL MessageBeep(UINT type);

}  // namespace ce
