// Where a tab control's tabs are, for the font it draws them in (the control
// draws them there; the property sheet leaves room for the row).
#pragma once
#include <string_view>

#include "screen_font.h"

namespace ce::win {

inline int TabRowHeight(ScreenFont& font) { return font.Height() + 8; }
inline int TabWidth(ScreenFont& font, std::u16string_view text) { return font.Width(text) + 12; }

}  // namespace ce::win
