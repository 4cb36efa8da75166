/*
 * Packs records with known values, compares the bytes and reads records back. Several are also cut
 * one byte short, which must give nullopt, and texts are read with and without a closing NUL.
 */
#include "kirp/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace kirp {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Records, TransInfoRoundTripAndShortData) {
  // Four different byte values make the order visible: 0x01020304 is stored as 4, 3, 2, 1.
  auto packed = PackTransInfo({3, 0x01020304, 1});
  EXPECT_EQ(Bytes(packed.begin(), packed.end()), (Bytes{3, 0, 4, 3, 2, 1, 1}));
  auto back = UnpackTransInfo(packed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->file_count, 3);
  EXPECT_EQ(back->total_bytes, 0x01020304u);
  EXPECT_EQ(back->overwrite, 1);
  EXPECT_FALSE(UnpackTransInfo(std::span(packed).first(6)));
}

TEST(Records, FileInfoRoundTripWithShiftJisName) {
  // The name has 15 bytes: a backslash, four double-byte characters and "\A.TXT", so n is 28. The
  // size 783873 is 0x000BF601 and the year 2005 is 0x07D5, both stored low byte first.
  FileInfoRecord r{783873, {6, 8, 2005, 30, 7, 14}, 0x21, "\\\x83\x74\x83\x40\x83\x43\x83\x8B\\A.TXT"};
  Bytes out(64, 0xEE);
  std::size_t n = PackFileInfo(r, out);
  ASSERT_EQ(n, 12 + r.name.size() + 1);
  EXPECT_EQ(out[n - 1], 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), (Bytes{0x01, 0xF6, 0x0B, 0x00, 6, 8, 0xD5, 0x07, 30, 7, 14, 0x21}));
  auto back = UnpackFileInfo(std::span(out).first(n));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, r.name);
  EXPECT_EQ(back->time.year, 2005);
  EXPECT_EQ(back->size, 783873u);

  Bytes tiny(12 + r.name.size());  // no room for the NUL
  EXPECT_EQ(PackFileInfo(r, tiny), 0u);
  EXPECT_FALSE(UnpackFileInfo(std::span(out).first(11)));
}

TEST(Records, TextsStopAtTheFrameEnd) {
  const Bytes with_nul{'a', 'b', 0, 'c'};
  EXPECT_EQ(TextField(with_nul), "ab");
  const Bytes without_nul{'x', 'y', 'z'};
  EXPECT_EQ(TextField(without_nul), "xyz");
  // A FileInformation whose name has no NUL takes the name up to the frame's end.
  Bytes data(12, 0);
  // The 12 zero bytes are the head, so the name starts here and ends with the data.
  data.push_back('\\');
  data.push_back('N');
  auto r = UnpackFileInfo(data);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "\\N");
}

TEST(Records, TimeDiskAndIdRecords) {
  // The year 2079 is 0x081F, stored as 0x1F, 0x08.
  auto t = PackTime({31, 12, 2079, 58, 59, 23});
  EXPECT_EQ(Bytes(t.begin(), t.end()), (Bytes{31, 12, 0x1F, 0x08, 58, 59, 23}));
  EXPECT_EQ(UnpackTime(t)->year, 2079);
  EXPECT_FALSE(UnpackTime(std::span(t).first(6)));

  auto d = PackDiskInfo({0x10000000, 0x0000FFFF, 0});
  EXPECT_EQ(Bytes(d.begin(), d.end()), (Bytes{0, 0, 0, 0x10, 0xFF, 0xFF, 0, 0, 0}));
  EXPECT_EQ(UnpackDiskInfo(d)->free_bytes, 0xFFFFu);

  auto answer = PackId(TerminalIdAnswerRecord());
  // The comparison starts behind the two session-id bytes, which are zero here; then come version
  // "1", target "603", letter "W" and the 16 characters.
  EXPECT_EQ(std::string(answer.begin() + 2, answer.end()), "1603WORVIK JQ-603 DEV");
  IdRecord peer = TerminalIdAnswerRecord();
  // The two bytes differ and neither is zero, so a swapped or lost byte would show.
  peer.session_id = 0x8001;
  auto back = UnpackId(PackId(peer));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->session_id, 0x8001);
  EXPECT_EQ(std::string(back->target_id.begin(), back->target_id.end()), "603");
  EXPECT_FALSE(UnpackId(std::span(answer).first(22)));
}

}  // namespace
}  // namespace kirp
