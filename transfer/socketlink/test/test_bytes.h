// Bytes for the link tests: a pattern that shows a lost, doubled or moved byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kirp {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return b;
}

}  // namespace kirp
