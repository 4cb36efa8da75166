// Locale information: the terminal's language, named in terminal.conf
// `language` as the language's own name ("日本語", "English", ...), Japanese
// when unset (the terminal's default).
#pragma once
#include "ce/types.h"

namespace ce {

using LCID = DWORD;
using LCTYPE = DWORD;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCTYPE LOCALE_SLANGUAGE = 0x00000002;  // the language's name
inline constexpr char kDefaultLanguage[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語

// Copies the item with its terminator into `data` (at most `chars`
// characters) and returns the characters copied; `chars` 0 asks for the size
// needed. 0 with 122 when the buffer is too small, 87 for an item or locale
// it does not know.
int GetLocaleInfo(LCID locale, LCTYPE type, char16_t* data, int chars);

// Whether the platform's own texts (message box buttons, the first-start
// window) are Japanese: the system language is "日本語".
bool SystemSpeaksJapanese();

}  // namespace ce
