// ReceiveRing: the 30000-byte ring between a socket link's receive thread,
// which fills it, and the transfer thread's Receive, which empties it. Each
// index has one writer (the write index the receive thread, the read index
// the transfer thread), so the ring needs no lock: the writer publishes its
// bytes with the write index (release) and the reader frees room with the
// read index (release); each side reads the other's index with acquire.
//
// The byte with logical index i lives at position (i + 1) mod 30000. A block
// goes in only when the free room is larger than the block, so at most 29999
// bytes are held and the write index never catches up with the read index; a
// request comes out only when the ring holds all of it.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kirp {

inline constexpr std::size_t kRingSize = 30000;

class ReceiveRing {
 public:
  // Both indices 0 and the bytes cleared; only while no other thread uses the ring.
  void Reset();

  // Writer side. Free room (30000 when empty); Put stores the block and
  // returns true only when the room is larger than the block.
  std::size_t Free() const;
  bool Put(const std::uint8_t* data, std::size_t count);

  // Reader side. Bytes held; Take copies out exactly `count` bytes and
  // returns true only when the ring holds them all.
  std::size_t Held() const;
  bool Take(std::uint8_t* out, std::size_t count);
  // True when bytes wait (the read index differs from the write index).
  bool Pending() const { return read_.load(std::memory_order_acquire) != write_.load(std::memory_order_acquire); }

  std::uint16_t WriteIndex() const { return write_.load(std::memory_order_acquire); }
  std::uint16_t ReadIndex() const { return read_.load(std::memory_order_acquire); }
  // Moves both indices (tests start the ring at any point; same rule as Reset).
  void SetIndicesForTest(std::uint16_t write, std::uint16_t read);

 private:
  std::array<std::uint8_t, kRingSize> bytes_{};
  std::atomic<std::uint16_t> write_{0};
  std::atomic<std::uint16_t> read_{0};
};

}  // namespace kirp
