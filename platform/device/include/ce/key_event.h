// The platform's key-event call: a key press or release as if it came from the
// keypad. Every event counts as user activity (the idle timer of automatic
// power-off starts again); the input side of the window system, when it runs
// in the process, takes the events through its sink and delivers them to the
// foreground window.
#pragma once
#include <functional>

#include "ce/types.h"

namespace ce {

inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x1;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x2;
inline constexpr DWORD KEYEVENTF_SILENT = 0x4;

void keybd_event(BYTE virtual_key, BYTE scan_code, DWORD flags, DWORD extra_info);

using KeyEventSink = std::function<void(BYTE virtual_key, BYTE scan_code, DWORD flags, DWORD extra_info)>;
// Replaces the receiver of key events (null: none).
void SetKeyEventSink(KeyEventSink sink);

}  // namespace ce
