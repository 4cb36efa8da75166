// JPGEncodeToFile: the file decodes back to the picture it was given, the
// record's encode size crops, bad records and failing writes are answered.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "ce/file.h"
#include "ce/jpegce.h"
#include "ce/picture.h"
#include "ce/testing/temp_terminal.h"

namespace {

// A gray test picture with structure (gradient and blocks).
ce::GrayImage TestPicture(int w, int h) {
  ce::GrayImage img(w, h);
  // Blocks of 8x8 pixels alternate between flat 200 and a ramp of 40 + x % 50: pixel (0, 0) is
  // 200, pixel (8, 0) is 48.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Row(y)[x] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) ? 40 + x % 50 : 200);
  return img;
}

// The 24-bit bottom-up buffer the encoder takes.
std::vector<std::uint8_t> BottomUpBgr(const ce::GrayImage& img) {
  std::vector<std::uint8_t> out;
  // Rows go out last to first without padding, matching the encoder's stride of width * 3 (99
  // bytes for a width of 33). Each gray value fills all three channels, so these pictures cannot
  // show whether blue and red are swapped.
  for (int y = img.height - 1; y >= 0; --y)
    for (int x = 0; x < img.width; ++x) out.insert(out.end(), 3, img.At(x, y));
  return out;
}

JpegEncodeRecord Record(std::uint32_t w, std::uint32_t h, std::uint32_t quality) {
  // Clearing the lowest bit rounds the encode size down to even: 33 x 21 gives 32 x 20. A side of
  // 1 would give 0, which the encoder refuses.
  return {w, h, w & ~1u, h & ~1u, JPG_COMPONENTS_24BIT, JPG_PIXELS_BGR_BOTTOM_UP, quality, JPG_OUTPUT_YCBCR};
}

class JpegEncodeTest : public ::testing::Test {
 protected:
  ce::test::TempTerminal term;

  int EncodeTo(const char16_t* path, const std::vector<std::uint8_t>& pixels, const JpegEncodeRecord& r) {
    // The handle closes on return, so callers read the file back only after that.
    ce::UniqueHandle file(ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, ce::FILE_ATTRIBUTE_NORMAL));
    // EXPECT, since gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(file);
    return JPGEncodeToFile(file.get(), pixels.data(), &r);
  }
  std::vector<std::uint8_t> HostBytes(const char* name) {
    // A file that cannot be opened reads as empty, just like one of zero length.
    std::ifstream in(term.Files() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(JpegEncodeTest, FileDecodesBackToThePicture) {
  const auto picture = TestPicture(64, 48);
  ASSERT_EQ(JPG_RESULT_OK, EncodeTo(u"\\a.jpg", BottomUpBgr(picture), Record(64, 48, 85)));
  const auto bytes = HostBytes("a.jpg");
  ASSERT_GE(bytes.size(), 4u);
  // FF D8 is the marker that starts every JPEG stream.
  EXPECT_EQ(0xFF, bytes[0]);
  EXPECT_EQ(0xD8, bytes[1]);
  std::string why;
  auto back = ce::DecodeJpeg(bytes, &why);
  ASSERT_TRUE(back) << why;
  ASSERT_EQ(64, back->width);
  ASSERT_EQ(48, back->height);
  long error = 0;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) error += std::abs(picture.pixels[i] - back->pixels[i]);
  // The division drops the fraction, so the 3072 pixels may differ by less than 18432 in total. An
  // upside-down result would put block row 0 where row 5 belongs, swapping 200 with 40..89
  // everywhere, a mean error above 110.
  EXPECT_LT(error / static_cast<long>(picture.pixels.size()), 6);  // top row stays on top, pixels close
}

TEST_F(JpegEncodeTest, EncodeSizeCropsToTheTopLeftOfThePicture) {
  // An odd-sized picture whose last row and column are black, the rest white:
  // the file of the even size holds only white.
  ce::GrayImage picture(33, 21, 255);
  for (int x = 0; x < 33; ++x) picture.Row(20)[x] = 0;
  for (int y = 0; y < 21; ++y) picture.Row(y)[32] = 0;
  // Scanlines 0..19 come from buffer rows 20..1, so buffer row 0, the black one, is not read;
  // copying 96 of each row's 99 bytes leaves out the black column.
  ASSERT_EQ(JPG_RESULT_OK, EncodeTo(u"\\odd.jpg", BottomUpBgr(picture), Record(33, 21, 75)));
  auto back = ce::DecodeJpeg(HostBytes("odd.jpg"), nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(32, back->width);
  EXPECT_EQ(20, back->height);
  // The margin below 255 allows for lossy compression.
  for (auto p : back->pixels) ASSERT_GT(p, 240);
}

TEST_F(JpegEncodeTest, HigherQualityKeepsMoreDetail) {
  const auto pixels = BottomUpBgr(TestPicture(96, 64));
  ASSERT_EQ(JPG_RESULT_OK, EncodeTo(u"\\q50.jpg", pixels, Record(96, 64, 50)));
  ASSERT_EQ(JPG_RESULT_OK, EncodeTo(u"\\q85.jpg", pixels, Record(96, 64, 85)));
  // File size stands in for detail. The strict comparison also fails if both files are empty.
  EXPECT_LT(HostBytes("q50.jpg").size(), HostBytes("q85.jpg").size());
}

TEST_F(JpegEncodeTest, BadRecordsAreRefusedBeforeAnythingIsWritten) {
  const auto pixels = BottomUpBgr(TestPicture(8, 8));
  // Each record should be refused before any pixel is read: the buffer holds only 8 x 8 pixels
  // (192 bytes), while the 70000-wide record describes 210000.
  struct Case {
    const char* what;
    JpegEncodeRecord record;
  } cases[] = {
      {"zero width", {0, 8, 0, 8, 3, 3001, 75, 3003}},
      {"zero height", {8, 0, 8, 0, 3, 3001, 75, 3003}},
      {"encode width above width", {8, 8, 10, 8, 3, 3001, 75, 3003}},
      {"encode height zero", {8, 8, 8, 0, 3, 3001, 75, 3003}},
      {"components", {8, 8, 8, 8, 1, 3001, 75, 3003}},
      {"pixel layout", {8, 8, 8, 8, 3, 3002, 75, 3003}},
      {"quality 0", {8, 8, 8, 8, 3, 3001, 0, 3003}},
      {"quality 101", {8, 8, 8, 8, 3, 3001, 101, 3003}},
      {"output", {8, 8, 8, 8, 3, 3001, 75, 3004}},
      {"too wide", {70000, 1, 70000, 1, 3, 3001, 75, 3003}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JPG_RESULT_BAD_PARAMETER, EncodeTo(u"\\bad.jpg", pixels, c.record)) << c.what;
    EXPECT_TRUE(HostBytes("bad.jpg").empty()) << c.what;
  }
  ce::UniqueHandle file(ce::CreateFile(u"\\n.jpg", ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0));
  const auto r = Record(8, 8, 75);
  EXPECT_EQ(JPG_RESULT_BAD_PARAMETER, JPGEncodeToFile(file.get(), nullptr, &r));
  EXPECT_EQ(JPG_RESULT_BAD_PARAMETER, JPGEncodeToFile(file.get(), pixels.data(), nullptr));
  // Pixels and record are valid here, so only the handle check can refuse the call.
  EXPECT_EQ(JPG_RESULT_BAD_PARAMETER, JPGEncodeToFile(ce::InvalidHandle(), pixels.data(), &r));
}

TEST_F(JpegEncodeTest, AWriteThatFailsGivesTheFileError) {
  // A handle opened for reading only: every write through it fails, both
  // while the data fill chunks (a large picture) and at the end (a small one).
  { ce::UniqueHandle make(ce::CreateFile(u"\\ro.jpg", ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0)); }
  for (std::uint32_t side : {8u, 256u}) {
    const auto pixels = BottomUpBgr(TestPicture(static_cast<int>(side), static_cast<int>(side)));
    ce::UniqueHandle file(ce::CreateFile(u"\\ro.jpg", ce::GENERIC_READ, 0, ce::OPEN_EXISTING, 0));
    // Without a valid handle the encoder would answer with the parameter error and never try to
    // write.
    ASSERT_TRUE(file);
    const auto r = Record(side, side, 85);
    // The destination callbacks set `failed` before they jump out through libjpeg's error exit;
    // that flag is what turns the answer from the parameter error into the file error.
    EXPECT_EQ(JPG_RESULT_FILE_ERROR, JPGEncodeToFile(file.get(), pixels.data(), &r)) << side;
  }
}

}  // namespace
