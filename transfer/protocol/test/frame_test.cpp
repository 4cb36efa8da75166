/*
 * Holds the frame code to written-out bytes and to its size limits. Most tests get a finished
 * frame from Build, then compare it, recompute its sum in wider arithmetic, damage it or read its
 * header back. The buffer-limit test calls BuildFrame directly, because it must see the buffer
 * after a refusal.
 */
#include "kirp/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kirp/records.h"

namespace kirp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The 0xEE filling makes a frame byte that was never written show up in a comparison. The result
// is cut to the returned size, so a refused frame comes back empty.
Bytes Build(std::size_t capacity, std::uint8_t lead, std::uint8_t kind, std::uint8_t sub, const Bytes& data) {
  Bytes buffer(capacity, 0xEE);
  std::size_t n = BuildFrame(buffer, lead, kind, sub, data);
  buffer.resize(n);
  return buffer;
}

TEST(Frame, GoldenFrames) {
  // The buzzer request: no data, check 0xFFB8 sent low byte first.
  EXPECT_EQ(Build(kFrameBufferSize, kLeadRequest, kKindBuzzer, kSubNone, {}),
            (Bytes{0x01, 0x47, 0x00, 0x00, 0x00, 0xB8, 0xFF}));

  // The identity request a terminal sends, with "Information Area".
  auto id = PackId(TerminalIdRequestRecord());
  // Length 0x17 is 23: two zero session-id bytes, "1", "603", "W" and 16 text characters. The
  // bytes sum to 0x0828, so the check word is 0xF7D8, low byte first.
  EXPECT_EQ(Build(kFrameBufferSize, kLeadRequest, kKindIdGet, kSubId, Bytes(id.begin(), id.end())),
            (Bytes{0x01, 0x58, 0x78, 0x17, 0x00, 0x00, 0x00, 0x31, 0x36, 0x30, 0x33, 0x57, 0x49, 0x6E, 0x66,
                   0x6F, 0x72, 0x6D, 0x61, 0x74, 0x69, 0x6F, 0x6E, 0x20, 0x41, 0x72, 0x65, 0x61, 0xD8, 0xF7}));

  // An answer with its two zero data bytes is 9 bytes.
  EXPECT_EQ(Build(kFrameBufferSize, kLeadAnswer, kKindTransfer, kSubFileData, Bytes(kPlainAnswerSize, 0)),
            (Bytes{0x00, 0x53, 0x64, 0x02, 0x00, 0x00, 0x00, 0x47, 0xFF}));
}

TEST(Frame, CheckWordWhoseSumOverflowsSixteenBits) {
  // 2041 bytes of 0xFF and the header sum to far more than 0xFFFF.
  Bytes data(kMaxFrameData, 0xFF);
  Bytes frame = Build(kFrameBufferSize, kLeadRequest, kKindDisplayData, kSubNone, data);
  ASSERT_EQ(frame.size(), kFrameBufferSize);
  // The header adds 337 and the data 255 * 2041 = 520455, together 520792. The low 16 bits are
  // 0xF258, so the check word is 0x0DA8.
  const std::uint32_t wide = 0x01 + 'P' + 0x00 + 0xF9 + 0x07 + 0xFFu * kMaxFrameData;
  ASSERT_GT(wide, 0xFFFFu);
  EXPECT_EQ(PlainSum(frame.data(), frame.size() - 2), static_cast<std::uint16_t>(wide));
  EXPECT_EQ(FrameCheckSum(frame.data(), frame.size() - 2), static_cast<std::uint16_t>(0x10000 - (wide & 0xFFFF)));
  EXPECT_TRUE(CheckWordSound(frame.data(), frame.size() - 2));

  // Turns a data byte from 0xFF into 0xFE, so the total becomes 0xFFFF instead of 0.
  frame[100] ^= 0x01;
  EXPECT_FALSE(CheckWordSound(frame.data(), frame.size() - 2));
}

TEST(Frame, NeverBuiltPastItsBuffer) {
  Bytes buffer(kFrameBufferSize, 0xEE);
  // 2041 + 7 fills the 2048 bytes exactly; one more data byte would need 2049.
  EXPECT_EQ(BuildFrame(buffer, 1, 'P', 0, Bytes(kMaxFrameData, 'a')), kFrameBufferSize);
  Bytes before = buffer;
  EXPECT_EQ(BuildFrame(buffer, 1, 'P', 0, Bytes(kMaxFrameData + 1, 'b')), 0u);
  EXPECT_EQ(buffer, before) << "a refused frame leaves the buffer alone";

  // The largest file-data frame this side sends fills the file-data buffer but one byte.
  Bytes big(kFileDataBufferSize);
  // 3062 file bytes with sequence number and marker make 3064 data bytes, and 3071 with header and
  // check word.
  Bytes record(kFileBytesPerFrame + kFileDataRecordOverhead, 0x5A);
  EXPECT_EQ(BuildFrame(big, 1, 'S', 'd', record), 3071u);
  EXPECT_EQ(ParseFrameHeader(big.data()).length, 3064);
}

TEST(Frame, HeaderAndFileDataFrames) {
  // 300 is 0x012C, so both length bytes are non-zero and a swapped order would show.
  Bytes frame = Build(kFrameBufferSize, kLeadRequest, kKindAppend, kSubFileData, Bytes(300, 1));
  FrameHeader h = ParseFrameHeader(frame.data());
  EXPECT_EQ(h.lead, 1);
  EXPECT_EQ(h.kind, 'A');
  EXPECT_EQ(h.sub_code, 'd');
  EXPECT_EQ(h.length, 300);
  EXPECT_TRUE(IsFileDataFrame(h));
  EXPECT_FALSE(IsFileDataFrame(FrameHeader{kLeadAnswer, 'S', 'd', 2}));
  EXPECT_FALSE(IsFileDataFrame(FrameHeader{kLeadRequest, 'S', 'i', 2}));
}

TEST(Frame, MinimumDataLengths) {
  struct Case {
    std::uint8_t lead, kind, sub;
    std::size_t min;
  };
  // The lead matters as much as the kind: a 'J' request needs no data, while its answer must carry
  // the 7-byte time record.
  const Case cases[] = {
      {1, 'S', 't', 7},  {1, 'S', 'i', 12}, {1, 'S', 'd', 2},  {1, 'A', 'i', 12}, {1, 'A', 'd', 2},
      {1, 'E', 0, 2},    {1, 'D', 3, 2},    {1, 'K', 0, 12},   {1, 'U', 0, 12},   {1, 'C', 0, 1},
      {1, 'T', 0, 7},    {1, 'X', 'x', 23}, {1, 'J', 0, 0},    {1, 'G', 0, 0},    {1, 'I', 's', 0},
      {1, 'R', 'w', 0},  {1, 'M', 0, 0},    {1, 'V', 'f', 0},  {1, 'P', 0, 0},    {0, 'V', 'n', 12},
      {0, 'C', 0, 9},    {0, 'J', 0, 7},    {0, 'X', 'x', 23}, {0, 'S', 'd', 0},  {0, 'G', 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinimumDataLength(c.lead, c.kind, c.sub), c.min) << c.kind << " lead " << int(c.lead);
  }
}

}  // namespace
}  // namespace kirp
