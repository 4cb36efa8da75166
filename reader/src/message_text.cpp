/*
 * Converts the whole message, then cuts it to capacity - 1 units so the terminator fits. Empty
 * input or a failed conversion gives empty text; zero capacity writes nothing.
 */
#include "message_text.h"

#include <algorithm>
#include <string_view>

#include "ce/text.h"

namespace kx {

std::size_t WidenMessage(const std::uint8_t* bytes, std::size_t length, char16_t* out, std::size_t capacity) {
  if (capacity == 0) return 0;
  std::size_t n = 0;
  if (length > 0) {
    const auto text =
        ce::Cp932ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), length), ce::Cp932Mode::kReplace);
    if (text) {
      n = std::min(text->size(), capacity - 1);
      std::copy_n(text->data(), n, out);
    }
  }
  out[n] = 0;
  return n;
}

}  // namespace kx
