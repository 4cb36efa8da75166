/*
 * Registers and removes the two hot keys for a window, polls the keys' state directly, and clears
 * hot key messages that piled up during a read.
 */
#include "readerapps/hot_keys.h"

#include "ce/message.h"
#include "ce/window_messages.h"

namespace readerapps {

void RegisterReaderHotKeys(ce::HWND window) {
  ce::RegisterHotKey(window, ReadHotKey, 0, kReadHotKeyVk);
  ce::RegisterHotKey(window, AimerHotKey, kAimerHotKeyModifiers, kAimerHotKeyVk);
}

void UnregisterReaderHotKeys(ce::HWND window) {
  ce::UnregisterHotKey(window, ReadHotKey);
  ce::UnregisterHotKey(window, AimerHotKey);
}

// The top bit means down now.
bool KeyIsDown(ce::UINT vk) { return (ce::GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) != 0; }

int TriggerHeld() { return KeyIsDown(kReadHotKeyVk) ? 1 : 0; }

bool DropQueuedHotKeys(ce::HWND window) {
  bool aimer_key_dropped = false;
  ce::MSG m;
  while (ce::PeekMessage(&m, window, ce::WM_HOTKEY, ce::WM_HOTKEY, ce::PM_REMOVE))
    if (static_cast<int>(m.wParam) == AimerHotKey) aimer_key_dropped = true;
  // Tells the caller to set the aimer again from its key's state.
  return aimer_key_dropped;
}

}  // namespace readerapps
