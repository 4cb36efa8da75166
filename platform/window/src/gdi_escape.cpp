// Escapes on a device context, passed to the display driver.
#include "ce/display_driver.h"
#include "ce/gdi.h"

namespace ce {

int ExtEscape(HDC dc, int escape, int in_size, const char* in, int out_size, char* out) {
  if (dc == nullptr) return -1;
  return DisplayDriverEscape(static_cast<DWORD>(escape), in_size, in, out_size, out);
}

}  // namespace ce
