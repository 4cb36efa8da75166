// The test builds' look at whether a control's text is seen whole (see
// ce/cut_texts.h). A control calls it with the text it is about to draw, the
// rectangle it draws it in (client coordinates) and the DrawText format; in
// a release build it is nothing.
#pragma once
#include <string_view>

#include "ce/gdi.h"
#include "ce/window_types.h"

namespace ce::win {

#ifdef CE_TEXT_FIT_CHECK
void CheckTextFits(HWND control, HDC dc, std::u16string_view text, const RECT& room, UINT format);
#else
inline void CheckTextFits(HWND, HDC, std::u16string_view, const RECT&, UINT) {}
#endif

}  // namespace ce::win
