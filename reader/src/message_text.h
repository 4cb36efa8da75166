// Decoded messages as the decoder kit gives them (8-bit text in the system
// code page 932) turned into UTF-16.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx {

// Converts `length` bytes into `out` (room for `capacity` characters, the
// terminator included); characters past the room are dropped and bytes
// without a 932 form become U+30FB. Returns the characters written, not
// counting the terminator.
std::size_t WidenMessage(const std::uint8_t* bytes, std::size_t length, char16_t* out, std::size_t capacity);

}  // namespace kx
