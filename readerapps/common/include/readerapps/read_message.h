// The text of one read as the library wrote it into a program's message
// buffer. The buffer is filled with kUnwritten before the read: no text the
// library hands over holds that character, so the end of what it wrote (the
// text and its terminator) can be told from the buffer's untouched rest.
#pragma once
#include <optional>
#include <span>
#include <string_view>

namespace readerapps {

inline constexpr char16_t kUnwritten = 0xFFFF;

// The text before the terminator the library wrote, or nothing when it wrote
// none, or when the text holds a NUL character: the clipboard's text ends at
// its first NUL, so such a code could only be pasted cut short.
std::optional<std::u16string_view> WrittenText(std::span<const char16_t> buffer);

}  // namespace readerapps
