/*
 * Hands text conversion and cutting to the platform's code page routines, choosing between strict
 * conversion, which can give nothing, and replacement.
 */
#include "kirp/text_convert.h"

#include <algorithm>
#include <cstdint>

#include "ce/text.h"

namespace kirp {

std::optional<std::u16string> ToWide(int flags, std::string_view text) {
  // Only this one bit is looked at; other flags have no effect.
  return ce::Cp932ToUtf16(text, (flags & kFailOnInvalid) != 0 ? ce::Cp932Mode::kStrict : ce::Cp932Mode::kReplace);
}

std::optional<std::string> ToNarrow(std::u16string_view text) { return ce::Utf16ToCp932(text, ce::Cp932Mode::kStrict); }

std::string_view WholeCharacters(std::string_view text, std::size_t bytes) {
  return ce::Cp932WholeCharacters(text, bytes);
}

}  // namespace kirp
