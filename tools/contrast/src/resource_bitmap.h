// Drawing a bitmap of the program's resources: loaded, copied unchanged and
// freed again.
#pragma once
#include "ce/gdi.h"

namespace contrast {

// Draws the bitmap `name` with its top left corner at (x, y); false when the
// resources have no such bitmap.
bool DrawResourceBitmap(ce::HDC dc, const char16_t* name, int x, int y);
// The size of bitmap `name` (0 x 0 when there is none).
ce::SIZE ResourceBitmapSize(const char16_t* name);

}  // namespace contrast
