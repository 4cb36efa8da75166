// The receive ring's index rules, and one writer and one reader at full speed.
#include "kirp/receive_ring.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace kirp {
namespace {

// Each byte depends only on its position from + i in one endless stream, so a block cut at any
// point can be rebuilt for comparison. From 0 the bytes run 7, 38, 69 and repeat after 256
// positions.
std::vector<std::uint8_t> Sequence(std::size_t count, std::uint32_t from = 0) {
  std::vector<std::uint8_t> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::uint8_t>((from + i) * 31 + 7);
  return v;
}

TEST(ReceiveRingTest, HoldsAtMostOneByteLessThanItsSize) {
  auto ring = std::make_unique<ReceiveRing>();
  EXPECT_EQ(ring->Free(), kRingSize);
  // Free() reports all 30000 bytes, yet a put of that many is refused: a full ring would bring
  // both indices together, which is how an empty one looks.
  EXPECT_FALSE(ring->Put(Sequence(kRingSize).data(), kRingSize));
  ASSERT_TRUE(ring->Put(Sequence(29999).data(), 29999));
  EXPECT_EQ(ring->Held(), 29999u);
  EXPECT_EQ(ring->Free(), 1u);
  const std::uint8_t one = 0xEE;
  EXPECT_FALSE(ring->Put(&one, 1));  // nothing more until the reader takes some
  std::uint8_t out[2];
  ASSERT_TRUE(ring->Take(out, 1));
  EXPECT_EQ(out[0], Sequence(1)[0]);
  EXPECT_TRUE(ring->Put(&one, 1));
  EXPECT_EQ(ring->Held(), 29999u);
}

TEST(ReceiveRingTest, ABlockAcrossTheEndIsStoredInTwoPieces) {
  auto ring = std::make_unique<ReceiveRing>();
  ring->SetIndicesForTest(29950, 29950);
  const auto block = Sequence(100);
  ASSERT_TRUE(ring->Put(block.data(), block.size()));
  // 29950 + 100 = 30050 wraps to 50: 50 bytes lie before the end and 50 at the start.
  EXPECT_EQ(ring->WriteIndex(), 50);
  EXPECT_EQ(ring->Held(), 100u);
  std::vector<std::uint8_t> out(100);
  EXPECT_FALSE(ring->Take(out.data(), 101));  // never more than the ring holds
  ASSERT_TRUE(ring->Take(out.data(), 100));
  EXPECT_EQ(out, block);
  EXPECT_EQ(ring->ReadIndex(), 50);
  EXPECT_FALSE(ring->Pending());
}

TEST(ReceiveRingTest, OneWriterOneReaderLoseNothing) {
  auto ring = std::make_unique<ReceiveRing>();
  constexpr std::size_t kTotal = 2'000'000;
  std::thread writer([&] {
    std::mt19937 random(1);
    std::size_t sent = 0;
    while (sent < kTotal) {
      // Blocks of up to 9000 bytes and reads of up to 3072 both fit well within the 29999 the ring
      // can hold, so writer and reader can't end up waiting for each other. The last block is cut
      // to end exactly at kTotal.
      const std::size_t n = std::min<std::size_t>(random() % 9000 + 1, kTotal - sent);
      const auto block = Sequence(n, static_cast<std::uint32_t>(sent));
      while (!ring->Put(block.data(), n)) std::this_thread::yield();
      sent += n;
    }
  });
  std::mt19937 random(2);
  std::size_t got = 0;
  bool same = true;
  std::vector<std::uint8_t> out(3072);
  while (got < kTotal) {
    const std::size_t n = std::min<std::size_t>(random() % 3072 + 1, kTotal - got);
    // A refused take leaves `got` as it was, so the next try, with a newly drawn size, still
    // expects the right position.
    if (!ring->Take(out.data(), n)) {
      std::this_thread::yield();
      continue;
    }
    const auto expected = Sequence(n, static_cast<std::uint32_t>(got));
    // A mismatch is only remembered: leaving the test here with the writer still joinable would
    // terminate the process.
    same = same && std::equal(expected.begin(), expected.end(), out.begin());
    got += n;
  }
  writer.join();
  EXPECT_TRUE(same);
  EXPECT_FALSE(ring->Pending());
}

}  // namespace
}  // namespace kirp
