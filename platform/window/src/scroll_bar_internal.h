// Inside the window system: where a window's scroll bars and their parts
// are, drawing them in the frame, and what a tap on them does.
#pragma once
#include "window_system.h"

namespace ce::win {

inline constexpr int kScrollBarSize = 13;  // SM_CXVSCROLL, SM_CYHSCROLL

enum class ScrollPart { kNone, kLineUp, kPageUp, kThumb, kPageDown, kLineDown };

// A part of a shown bar, in window coordinates; empty when the bar is not
// shown or the part has no room (a page area while the thumb touches that
// arrow, the thumb of a bar with nothing to scroll). Lock() held.
RECT ScrollPartRect(const Window& w, int bar, ScrollPart part);
// Where a point (window coordinates) is: HTCLIENT, HTVSCROLL, HTHSCROLL,
// HTCAPTION, HTBORDER or HTNOWHERE. Lock() held.
LRESULT HitTest(const Window& w, POINT p);
// Draws the shown bars into the window's frame.
void PaintScrollBars(HWND hwnd);
// The window's own handling of a tap on a bar (WM_NCLBUTTONDOWN): the
// request of the part at the screen point, then SB_ENDSCROLL.
void TapScrollBar(HWND hwnd, int bar, POINT screen_point);

}  // namespace ce::win
