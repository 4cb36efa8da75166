// The terminal's keyboard layout (a Japanese layout): which key, with or
// without Shift, gives which character.
#pragma once
#include "ce/types.h"

namespace ce::win {

// The key and Shift state that type `c`; false when no key gives it.
bool CharToKey(char16_t c, BYTE* vk, bool* shift);
// The character a key gives (0 for none).
char16_t KeyToChar(BYTE vk, bool shift);

}  // namespace ce::win
