// The display driver's escapes: the picture turned by 180 degrees, the
// contrast and the two backlight levels.
#include "ce/display_driver.h"

#include <cstring>

#include "ce/board.h"
#include "test_hooks.h"

namespace ce {

namespace {

using board::BoardState;

int Rotate(const DWORD request[2], int out_size, void* out) {
  auto board = board::Board::Current();
  if (!board) return -1;
  DWORD turned = board->Change([&](BoardState& s) {
    if (request[0] == 1) {
      if (request[1] != 180 && request[1] != 0) return s.display_turned;
      s.display_turned = request[1] == 180 ? 1 : 0;
    }
    return s.display_turned;
  });
  if (out != nullptr && out_size >= static_cast<int>(sizeof turned)) std::memcpy(out, &turned, sizeof turned);
  return 1;
}

// The level a sub-code gets or sets, and whether it sets.
struct LevelRequest {
  std::uint32_t BoardState::*level = nullptr;
  bool set = false;
};

LevelRequest LevelOf(DWORD escape, DWORD sub_code) {
  if (escape == DISPLAY_ESCAPE_CONTRAST) {
    if (sub_code == CONTRAST_GET || sub_code == CONTRAST_SET)
      return {&BoardState::display_contrast, sub_code == CONTRAST_SET};
    return {};
  }
  switch (sub_code) {
    case BACKLIGHT_GET_BATTERY: return {&BoardState::backlight_on_battery, false};
    case BACKLIGHT_SET_BATTERY: return {&BoardState::backlight_on_battery, true};
    case BACKLIGHT_GET_EXTERNAL: return {&BoardState::backlight_on_external, false};
    case BACKLIGHT_SET_EXTERNAL: return {&BoardState::backlight_on_external, true};
    default: return {};
  }
}

int Level(DWORD escape, const DWORD request[2], int out_size, void* out) {
  const LevelRequest r = LevelOf(escape, request[0]);
  if (r.level == nullptr || board::hooks::DisplayEscapesFail()) return -1;
  if (r.set && request[1] > kDisplayMaxLevel) return -1;
  if (!r.set && (out == nullptr || out_size < static_cast<int>(sizeof(DWORD)))) return -1;
  auto board = board::Board::Current();
  if (!board) return -1;
  const DWORD value = r.set ? board->Change([&](BoardState& s) { return s.*r.level = request[1]; })
                            : board->Read([&](BoardState& s) { return s.*r.level; });
  if (!r.set) std::memcpy(out, &value, sizeof value);
  return 1;
}

}  // namespace

int DisplayDriverEscape(DWORD escape, int in_size, const void* in, int out_size, void* out) {
  if (escape != DISPLAY_ESCAPE_ROTATE && escape != DISPLAY_ESCAPE_CONTRAST && escape != DISPLAY_ESCAPE_BACKLIGHT)
    return 0;
  DWORD request[2] = {0, 0};
  if (in == nullptr || in_size < static_cast<int>(sizeof request)) return -1;
  std::memcpy(request, in, sizeof request);
  if (escape == DISPLAY_ESCAPE_ROTATE) return Rotate(request, out_size, out);
  return Level(escape, request, out_size, out);
}

}  // namespace ce
