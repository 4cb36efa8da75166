#include "kirp/text_convert.h"

#include <algorithm>
#include <cstdint>

#include "ce/text.h"

namespace kirp {

std::optional<std::u16string> ToWide(int flags, std::string_view text) {
  return ce::Cp932ToUtf16(text, (flags & kFailOnInvalid) != 0 ? ce::Cp932Mode::kStrict : ce::Cp932Mode::kReplace);
}

std::optional<std::string> ToNarrow(std::u16string_view text) { return ce::Utf16ToCp932(text, ce::Cp932Mode::kStrict); }

std::string_view WholeCharacters(std::string_view text, std::size_t bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t width = ce::IsCp932LeadByte(static_cast<std::uint8_t>(text[end])) ? 2 : 1;
    if (end + width > bytes) break;
    end += width;
  }
  return text.substr(0, std::min(end, text.size()));
}

}  // namespace kirp
