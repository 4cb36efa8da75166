/*
 * A ring of bytes between the side that puts and the side that takes, each moving only its own
 * index. An index names the last slot used, so data starts one past it and equal indices mean
 * empty. One slot therefore stays unused, or a full ring would look empty.
 */
#include "kirp/receive_ring.h"

#include <algorithm>
#include <cstring>

namespace kirp {

namespace {

std::size_t Distance(std::size_t from, std::size_t to) { return to >= from ? to - from : to + kRingSize - from; }

}  // namespace

// Moves both indices, so neither side may be at work; the receive thread calls it before it
// reports the link as connected.
void ReceiveRing::Reset() {
  bytes_.fill(0);
  write_.store(0, std::memory_order_release);
  read_.store(0, std::memory_order_release);
}

void ReceiveRing::SetIndicesForTest(std::uint16_t write, std::uint16_t read) {
  write_.store(static_cast<std::uint16_t>(write % kRingSize), std::memory_order_release);
  read_.store(static_cast<std::uint16_t>(read % kRingSize), std::memory_order_release);
}

// Counts the unused slot too, so callers may place at most Free() - 1 bytes.
std::size_t ReceiveRing::Free() const {
  const std::size_t write = write_.load(std::memory_order_relaxed);  // ours
  const std::size_t read = read_.load(std::memory_order_acquire);
  return write < read ? read - write : read + kRingSize - write;
}

std::size_t ReceiveRing::Held() const {
  const std::size_t read = read_.load(std::memory_order_relaxed);  // ours
  const std::size_t write = write_.load(std::memory_order_acquire);
  return Distance(read, write);
}

// Places all bytes or none. In a ring of 8 with write 6 and read 2, Free() is 4: three bytes fit,
// one in slot 7 and two in slots 0 and 1, and write becomes 1.
bool ReceiveRing::Put(const std::uint8_t* data, std::size_t count) {
  if (count == 0) return true;
  if (Free() <= count) return false;
  const std::size_t write = write_.load(std::memory_order_relaxed);
  const std::size_t start = (write + 1) % kRingSize;
  const std::size_t first = std::min(count, kRingSize - start);
  std::memcpy(bytes_.data() + start, data, first);
  std::memcpy(bytes_.data(), data + first, count - first);
  // Stored after the copies, so a reader that sees the new index also sees the bytes.
  write_.store(static_cast<std::uint16_t>((write + count) % kRingSize), std::memory_order_release);
  return true;
}

bool ReceiveRing::Take(std::uint8_t* out, std::size_t count) {
  // Too few bytes leave the ring untouched, so Receive can ask again for the same length.
  if (Held() < count) return false;
  const std::size_t read = read_.load(std::memory_order_relaxed);
  const std::size_t start = (read + 1) % kRingSize;
  const std::size_t first = std::min(count, kRingSize - start);
  std::memcpy(out, bytes_.data() + start, first);
  std::memcpy(out + first, bytes_.data(), count - first);
  read_.store(static_cast<std::uint16_t>((read + count) % kRingSize), std::memory_order_release);
  return true;
}

}  // namespace kirp
