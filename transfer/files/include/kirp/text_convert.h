// Text between the system code page (Shift-JIS, the 8-bit text of every name,
// request and log line) and the platform's UTF-16.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kirp {

// ToWide's flag: fail on a byte sequence that is not a character of the code
// page (without it such a sequence becomes the default character).
inline constexpr int kFailOnInvalid = 8;

std::optional<std::u16string> ToWide(int flags, std::string_view text);
// Fails when a character has no form in the code page: a name never turns
// into the default character '?', which the file services would take for a
// wildcard.
std::optional<std::string> ToNarrow(std::u16string_view text);

// The longest start of `text` of at most `bytes` bytes that ends on a whole
// character (a double-byte character is never cut in two).
std::string_view WholeCharacters(std::string_view text, std::size_t bytes);

}  // namespace kirp
