// The display driver's escapes, as ExtEscape (ce/gdi.h) on a device context
// of the display delivers them. The driver's state (the turned picture)
// belongs to the board, so every process of the terminal sees the same
// display.
#pragma once
#include "ce/types.h"

namespace ce {

// Turns the picture: input two DWORDs, operation (1 set, 0 query) and angle
// (180 or 0); output one DWORD, nonzero while the picture is turned.
inline constexpr DWORD DISPLAY_ESCAPE_ROTATE = 100001;

// > 0 done, 0 an escape the driver does not know, < 0 a bad request.
int DisplayDriverEscape(DWORD escape, int in_size, const void* in, int out_size, void* out);

}  // namespace ce
