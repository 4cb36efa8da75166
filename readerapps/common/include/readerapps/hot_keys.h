// The hot keys of the reader programs that read on the trigger (KXRead,
// KXDemo). The keyboard driver reports the trigger key as virtual key F24 and
// the aimer key as F21; the aimer key is registered with its release too.
#pragma once
#include "ce/keyboard.h"

namespace readerapps {

inline constexpr int ReadHotKey = 1124;   // F24, no modifiers: read while it is held
inline constexpr int AimerHotKey = 1125;  // F21 with MOD_KEYUP: the aimer on while it is down
inline constexpr ce::UINT kReadHotKeyVk = ce::VK_F24;
inline constexpr ce::UINT kAimerHotKeyVk = ce::VK_F21;
inline constexpr ce::UINT kAimerHotKeyModifiers = ce::MOD_KEYUP;

}  // namespace readerapps
