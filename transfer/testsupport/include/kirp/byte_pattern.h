// File contents for transfer tests: a byte pattern that does not repeat
// every 256 bytes, so that a piece out of place or lost shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kirp::test {

inline std::vector<std::uint8_t> Pattern(std::size_t count, unsigned seed = 1) {
  std::vector<std::uint8_t> b(count);
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

}  // namespace kirp::test
