// Bytes for the link tests: patterns that show a lost, doubled or moved
// byte, and a reader that takes a stream off a link frame by frame.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "kirp/link_transport.h"

namespace kirp {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return b;
}

// Bytes without a period, so that a block moved anywhere shows.
inline Bytes Scrambled(std::size_t n, unsigned seed = 5) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

// Sizes in turn, for the pieces a peer writes or the reads of a stream.
inline std::size_t SizeInTurn(const std::vector<std::size_t>& sizes, std::size_t turn, std::size_t left) {
  return std::min(sizes[turn % sizes.size()], left);
}

// Takes `total` bytes off the link as the engine does, in reads of every
// size a frame has (a lead byte, a header, a body); fewer when a read fails.
inline Bytes ReceiveInFrames(LinkTransport& link, std::size_t total) {
  static const std::vector<std::size_t> kReads = {1, 4, 3066, 2, 2041, 5, 7000, 9};
  Bytes got;
  for (std::size_t turn = 0; got.size() < total; ++turn) {
    Bytes frame(SizeInTurn(kReads, turn, total - got.size()));
    if (link.Receive(frame.data(), frame.size()) != 0) break;
    got.insert(got.end(), frame.begin(), frame.end());
  }
  return got;
}

}  // namespace kirp
