// Contrast's main window (class ContrastSoundMuteProperties).
#pragma once
#include "ce/window.h"

namespace contrast {

bool RegisterMainClass(ce::HINSTANCE instance);
// The one page that exists, or null.
ce::HWND CurrentPage();
// Clears the OK flag (set by OK, read when the window goes).
void ClearOk();

}  // namespace contrast
