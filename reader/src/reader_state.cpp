#include "reader_state.h"

namespace kx {

ReaderState& State() {
  static ReaderState state;
  return state;
}

void ResetReaderSettings() {
  ReaderState& s = State();
  s.led_flag = 1;
  s.buzzer_flag = 1;
  s.decode_mode = DecodeModeSettings{};
  s.series_counter = 0;
  s.steps.count = 0;
  s.raw_steps.count = 0;
  s.multi.joined_length = 0;
  s.multi.joined[0] = 0;
}

}  // namespace kx
