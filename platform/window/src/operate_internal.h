// The operator's actions as the process that owns the window carries them
// out (operate.cpp calls them for its own windows, the endpoint for requests
// from the terminal's other processes).
#pragma once
#include <string_view>
#include <vector>

#include "ce/operate.h"

namespace ce::win {

bool DescribeLocal(HWND window, operate::WindowInfo* info);
bool RenderLocal(HWND window, operate::Image* image);
// Taps a control; with `wait`, returns once the program has taken the tap in.
operate::Result ClickLocal(HWND window, std::u16string_view control, bool wait);
// Drags on control `control_id` of `window` along `path` (its client
// coordinates); with `wait`, returns once the program has taken it in.
operate::Result DragLocal(HWND window, int control_id, const std::vector<POINT>& path, bool wait);
// A descendant of `window` with the id, visible ones first; null when none.
HWND FindControlLocal(HWND window, int id);
// True while input for `window`'s thread waits in its queue or is still being
// handled (the thread has not come back to its queue since it took it).
bool InputPending(HWND window);

}  // namespace ce::win
