/*
 * Finds the end of a written text by searching backwards for the last changed character.
 */
#include "readerapps/read_message.h"

#include <algorithm>

namespace readerapps {

std::optional<std::u16string_view> WrittenText(std::span<const char16_t> buffer) {
  const auto last = std::find_if(buffer.rbegin(), buffer.rend(), [](char16_t c) { return c != kUnwritten; });
  if (last == buffer.rend() || *last != 0) return std::nullopt;  // no terminator written
  // For "AB", NUL and filler, the distance is 3, less 1 gives 2.
  const std::u16string_view text(buffer.data(), static_cast<std::size_t>(buffer.rend() - last) - 1);
  if (text.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  return text;
}

}  // namespace readerapps
