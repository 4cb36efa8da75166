// The hot keys of the reader programs that read on the trigger (KXRead,
// KXDemo). The keyboard driver reports the trigger key as virtual key F24 and
// the aimer key as F21; the aimer key is registered with its release too.
#pragma once
#include "ce/keyboard.h"
#include "ce/window_types.h"

namespace readerapps {

inline constexpr int ReadHotKey = 1124;   // F24, no modifiers: read while it is held
inline constexpr int AimerHotKey = 1125;  // F21 with MOD_KEYUP: the aimer on while it is down
inline constexpr ce::UINT kReadHotKeyVk = ce::VK_F24;
inline constexpr ce::UINT kAimerHotKeyVk = ce::VK_F21;
inline constexpr ce::UINT kAimerHotKeyModifiers = ce::MOD_KEYUP;

// Registers both hot keys on `window` (unregistering takes them away again).
void RegisterReaderHotKeys(ce::HWND window);
void UnregisterReaderHotKeys(ce::HWND window);

// Whether a key is down on the terminal now.
bool KeyIsDown(ce::UINT vk);

// The keep-going function of a read: 1 while the trigger is down, else 0.
int TriggerHeld();

// Removes every WM_HOTKEY still queued for `window` (those that came while a
// hot key was handled); true when a press or release of the aimer key was
// among them, so that the caller can let the aimer follow the key's state.
bool DropQueuedHotKeys(ce::HWND window);

}  // namespace readerapps
