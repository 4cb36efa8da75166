// Where a tab control's tabs are (the control draws them there; the
// operator taps them there).
#pragma once
#include <string_view>

#include "gdi_internal.h"

namespace ce::win {

inline constexpr int kTabRowHeight = kCellHeight + 8;
inline int TabWidth(std::u16string_view text) { return TextWidth(text, false) + 12; }

}  // namespace ce::win
