// The good-read indicator flags, and the revision and error texts (the
// decoder kit's).
#include "decoder_kit.h"
#include "kxdecodece.h"
#include "reader_state.h"

using namespace kx;

int KXGetIndicator(uint16_t* led, uint16_t* buzzer) {
  if (!led || !buzzer) return KX_BAD_PARAMETER;
  *led = State().led_flag;
  *buzzer = State().buzzer_flag;
  return KX_SUCCESS;
}

int KXSetIndicator(uint16_t led, uint16_t buzzer) {
  if (led > 1 || buzzer > 1) return KX_BAD_PARAMETER;
  State().led_flag = led;
  State().buzzer_flag = buzzer;
  return KX_SUCCESS;
}

int KXGetAPIRevision(char16_t* text) { return Kit().GetAPIRevision(text); }

int KXGetErrorMessage(char16_t* text, int code) { return Kit().GetErrorMessage(text, code); }
