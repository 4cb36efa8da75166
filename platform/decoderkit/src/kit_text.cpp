/*
 * Converts decoded text to code page 932 by way of UTF-16, and supplies result texts and the means
 * to widen them to UTF-16.
 */
#include "kit_text.h"

#include "ce/text.h"

namespace ce::decoderkit {

std::optional<std::string> Utf8ToCp932(std::string_view text) {
  auto wide = Utf8ToUtf16Strict(text);
  // Either step can refuse, and then the caller gets no text at all, which lets MatrixMessage fall
  // back to the raw bytes.
  if (!wide) return std::nullopt;
  return Utf16ToCp932(*wide, Cp932Mode::kStrict);
}

const char* ResultText(int code, bool* own) {
  const char* text = nullptr;
  switch (code) {
    case 0: text = "Success"; break;
    case 1: text = "Bad file name was specified."; break;
    case 3: text = "Invalid image region was specified."; break;
    case 4: text = "Failed to communicate with the engine device driver."; break;
    case 9: text = "Unable to allocate memory."; break;
    case 10: text = "No decoded message available."; break;
    case 11: text = "Driver DLL for selected port not found."; break;
    case 12: text = "No image available."; break;
    case 13: text = "Critical Error! Engine did not respond."; break;
    case 14: text = "First call waConnect to connect."; break;
    case 15: text = "An invalid function parameter was specified."; break;
    case 20: text = "User supplied callback function returned false."; break;
    case 21: text = "Intell Image error."; break;
    case 22: text = "Intell Image size is too large."; break;
    default: break;
  }
  // `own` may be null when the caller just wants the text. The text is a literal, so it must not
  // be freed.
  if (own) *own = text != nullptr;
  return text ? text : "Undefined Error.";
}

// `out` needs room for one unit per character plus the terminator; nothing here checks it. Going
// through unsigned char keeps bytes from 0x80 up from being sign-extended.
void CopyAsUtf16(const char* text, char16_t* out) {
  while (*text) *out++ = static_cast<char16_t>(static_cast<unsigned char>(*text++));
  *out = 0;
}

}  // namespace ce::decoderkit
