// The operator's actions as the process that owns the window carries them
// out (operate.cpp calls them for its own windows, the endpoint for requests
// from the terminal's other processes).
#pragma once
#include <string_view>

#include "ce/operate.h"

namespace ce::win {

bool DescribeLocal(HWND window, operate::WindowInfo* info);
bool RenderLocal(HWND window, operate::Image* image);
// Taps a control; with `wait`, returns once the program has taken the tap in.
operate::Result ClickLocal(HWND window, std::u16string_view control, bool wait);
// True while input for `window` waits in its thread's queue.
bool InputPending(HWND window);

}  // namespace ce::win
