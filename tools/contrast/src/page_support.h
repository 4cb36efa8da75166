// What Contrast's pages share: their window classes, child controls, the
// owner-drawn arrow buttons, the focus ring that TAB moves along, and RETURN,
// which ends the program keeping every change.
#pragma once
#include <initializer_list>
#include <string>

#include "ce/controls.h"
#include "ce/window.h"

namespace contrast {

// Registers a class of the program with the system's static colour as its
// background and no icon, cursor or menu.
ce::ATOM RegisterProgramClass(ce::HINSTANCE instance, const char16_t* name, ce::WNDPROC proc, ce::UINT style);

// A string of the program's resources.
std::u16string Text(ce::UINT id);

// A visible child control of `page`.
ce::HWND Child(ce::HWND page, const char16_t* class_name, std::u16string_view text, ce::DWORD style, int x, int y,
               int width, int height, int id);
// The styles of the pages' statics and arrow buttons.
inline constexpr ce::DWORD kLeftText = ce::WS_CHILD | ce::WS_VISIBLE | ce::SS_LEFT;
inline constexpr ce::DWORD kCentredText = ce::WS_CHILD | ce::WS_VISIBLE | ce::SS_CENTER;
inline constexpr ce::DWORD kRightText = ce::WS_CHILD | ce::WS_VISIBLE | ce::SS_RIGHT;
inline constexpr ce::DWORD kCentredBitmap = 0x5000020E;
inline constexpr ce::DWORD kArrowButton = 0x5000000B;
ce::HWND LeftArrow(ce::HWND page, int x, int y, int width, int height, int id);
ce::HWND RightArrow(ce::HWND page, int x, int y, int width, int height, int id);

// Draws an arrow button (WM_DRAWITEM): its frame, the focus, and the bitmap
// its text names, centred.
void DrawArrowButton(const ce::DRAWITEMSTRUCT* item);

// One stop of a page's focus ring: TAB on control `from` moves the focus to
// control `to` (ids of the page; kTabStop stands for the tab control, the
// page's parent).
struct FocusMove {
  int from;
  int to;
};
inline constexpr int kTabStop = 0;

// WM_KEYDOWN on a page. TAB moves the focus along `forward` (along
// `backward` with Shift held); on a control that no move starts from it
// stays. RETURN without Shift ends the program keeping the settings: the page
// goes and the quit message follows, while the main window stays (so nothing
// is put back).
void PageKey(ce::HWND page, ce::WPARAM key, std::initializer_list<FocusMove> forward,
             std::initializer_list<FocusMove> backward);

// The window procedure of member K of a family of classes that share one
// procedure taking the member's number (one instance per class).
template <ce::LRESULT (*Proc)(int, ce::HWND, ce::UINT, ce::WPARAM, ce::LPARAM), int K>
ce::LRESULT MemberProcedure(ce::HWND h, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp) {
  return Proc(K, h, msg, wp, lp);
}

// The gauge's step (its get message).
int GaugeStep(ce::HWND page, int id, int member);
void SetGaugeStep(ce::HWND page, int id, int member, int step);

}  // namespace contrast
