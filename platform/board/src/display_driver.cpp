// The display driver's escapes: the picture turned by 180 degrees.
#include "ce/display_driver.h"

#include <cstring>

#include "ce/board.h"

namespace ce {

// Returns 0 for an escape it doesn't handle, -1 for a missing or short request or no board, and 1
// otherwise.
int DisplayDriverEscape(DWORD escape, int in_size, const void* in, int out_size, void* out) {
  if (escape != DISPLAY_ESCAPE_ROTATE) return 0;
  DWORD request[2] = {0, 0};
  if (in == nullptr || in_size < static_cast<int>(sizeof request)) return -1;
  std::memcpy(request, in, sizeof request);
  auto board = board::Board::Current();
  if (!board) return -1;
  DWORD turned = board->Change([&](board::BoardState& s) {
    // Only a first word of 1 sets the turn; other values just query it. An angle besides 0 and 180
    // changes nothing, yet the call still returns 1.
    if (request[0] == 1) {
      if (request[1] != 180 && request[1] != 0) return s.display_turned;
      s.display_turned = request[1] == 180 ? 1 : 0;
    }
    return s.display_turned;
  });
  // The caller gets the flag 0 or 1, not degrees.
  if (out != nullptr && out_size >= static_cast<int>(sizeof turned)) std::memcpy(out, &turned, sizeof turned);
  return 1;
}

}  // namespace ce
