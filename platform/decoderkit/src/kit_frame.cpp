// Connecting to the engine, and the kit's texts.
#include "kit_exports.h"
#include "kit_state.h"
#include "kit_text.h"

namespace ce::decoderkit {

extern "C" {

int KitGetErrorMessage(char16_t* text, int code) {
  if (!text) return kResultBadParameter;
  bool own = false;
  CopyAsUtf16(ResultText(code, &own), text);
  return own ? kResultSuccess : kResultNotSupported;
}

int KitConnect() { return Kit::Get().Connect(); }

int KitDisconnect() { return Kit::Get().Disconnect(); }

int KitGetAPIRevision(char16_t* text) {
  if (!text) return kResultBadParameter;
  CopyAsUtf16(kRevisionText, text);
  return kResultSuccess;
}

}  // extern "C"

}  // namespace ce::decoderkit
