// KXMakeImageFile as a program calls it: BMP bytes, JPEG files that decode
// back, the image step, folders made on the way, and arguments refused
// before anything is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/picture.h"
#include "ce/testing/temp_terminal.h"
#include "kxdecodece.h"

namespace {

// Reads four bytes, lowest first: 36 04 00 00 in hex gives 0x436, or 1078. The top byte is cast
// before its shift so that it cannot run into the sign bit of an int. The caller must make sure
// that at + 3 is inside the vector.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A picture whose every pixel tells where it is.
std::vector<std::uint8_t> Numbered(int w, int h) {
  std::vector<std::uint8_t> gray;
  // Row 2, column 3 gives 2 * 16 + 3 + 1 = 36. Values stay distinct for widths up to 16 as long as
  // they fit a byte, and the added 1 keeps zero out of the small pictures, so padding cannot pass
  // for a pixel.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) gray.push_back(static_cast<std::uint8_t>(y * 16 + x + 1));
  return gray;
}

// Each test gets its own temporary terminal. Files are made through the library by terminal path
// and then inspected through the host's file system.
class ImageFile : public ::testing::Test {
 protected:
  ce::test::TempTerminal term;

  // A file that cannot be opened yields an empty vector, so tests check the size or the decoding
  // result before relying on the content.
  std::vector<std::uint8_t> Host(const std::string& name) {
    std::ifstream in(term.Files() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(term.Files() / name); }
};

TEST_F(ImageFile, BmpIsPalettisedGrayWithPaddedBottomUpRows) {
  // Widths 1 to 5 need 3, 2, 1, 0 and 3 padding bytes, which covers every remainder of a division
  // by four.
  for (int w = 1; w <= 5; ++w) {
    SCOPED_TRACE(w);
    const int h = 3;
    const auto gray = Numbered(w, h);
    ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\p.bmp", gray.data(), static_cast<uint32_t>(gray.size()),
                                          static_cast<uint16_t>(w), h, 0));
    const auto b = Host("p.bmp");
    // Rounds up to a multiple of four: width 4 stays 4, width 5 becomes 8.
    const std::size_t row = static_cast<std::size_t>((w + 3) / 4 * 4);
    // The pixels start at 1078 = 14 bytes of file header + 40 of info header + 256 palette entries
    // of 4. This is an ASSERT because the checks below index into the vector.
    ASSERT_EQ(1078 + row * h, b.size());
    EXPECT_EQ('B', b[0]);
    EXPECT_EQ('M', b[1]);
    EXPECT_EQ(b.size(), U32(b, 2));
    EXPECT_EQ(0u, U32(b, 6));
    EXPECT_EQ(1078u, U32(b, 10));
    EXPECT_EQ(40u, U32(b, 14));
    EXPECT_EQ(static_cast<std::uint32_t>(w), U32(b, 18));
    EXPECT_EQ(static_cast<std::uint32_t>(h), U32(b, 22));
    EXPECT_EQ(0x00080001u, U32(b, 26));  // one plane, 8 bits
    // The six remaining info header fields, from compression to the colour counts, are expected to
    // be zero.
    for (std::size_t at = 30; at < 54; at += 4) EXPECT_EQ(0u, U32(b, at)) << at;
    // Each palette entry has blue, green and red equal to its index and a zero fourth byte, so
    // entry 0x7F reads as 0x007F7F7F.
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(i * 0x010101u, U32(b, 54 + i * 4)) << i;
    for (int r = 0; r < h; ++r) {
      const std::size_t at = 1078 + row * static_cast<std::size_t>(r);
      // With three rows, file row 0 holds picture row 2 and file row 2 holds picture row 0.
      const int y = h - 1 - r;  // the bottom row first
      for (int x = 0; x < w; ++x) EXPECT_EQ(gray[static_cast<std::size_t>(y * w + x)], b[at + static_cast<std::size_t>(x)]);
      for (std::size_t pad = static_cast<std::size_t>(w); pad < row; ++pad) EXPECT_EQ(0, b[at + pad]);
    }
  }
  // The smallest picture still takes a full four-byte row: 1078 + 4 = 1082.
  const std::uint8_t one = 0x7F;
  ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\one.bmp", &one, 1, 1, 1, 0));
  EXPECT_EQ(1082u, Host("one.bmp").size());
}

TEST_F(ImageFile, JpegFilesDecodeBackToTheImage) {
  const int w = 96, h = 64;
  std::vector<std::uint8_t> gray;
  // A checkerboard of 16-pixel squares: (0, 0) is bright at 220, and (0, 16), one square down, is
  // dark at 30.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) gray.push_back(static_cast<std::uint8_t>((x / 16 + y / 16) % 2 ? 30 : 220));
  std::size_t previous_size = 0;
  for (uint32_t format : {1u, 2u, 3u}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\p.jpg", gray.data(), w * h, w, h, format));
    const auto bytes = Host("p.jpg");
    // The same picture is written over the same file each time, so a growing size shows that each
    // format number selects a finer quality.
    EXPECT_GT(bytes.size(), previous_size);  // quality 50, 75, 85
    previous_size = bytes.size();
    auto back = ce::DecodeJpeg(bytes, nullptr);
    ASSERT_TRUE(back);
    ASSERT_EQ(w, back->width);
    ASSERT_EQ(h, back->height);
    long error = 0;
    // JPEG is lossy, so the mean absolute difference over the 6144 pixels is limited instead of
    // asking for equal bytes.
    for (std::size_t i = 0; i < gray.size(); ++i) error += std::abs(gray[i] - back->pixels[i]);
    EXPECT_LT(error / static_cast<long>(gray.size()), 8);
    // The squares at (0, 0) and (0, 16) lie on either side of 128, so a picture stored upside down
    // would swap them and fail.
    EXPECT_GT(back->At(0, 0), 128);   // the top row stays on top
    EXPECT_LT(back->At(0, 16), 128);
  }
  // Odd sizes are encoded at the even size below.
  std::vector<std::uint8_t> odd(321 * 241, 128);
  ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\odd.jpg", odd.data(), 321 * 241, 321, 241, 3));
  auto back = ce::DecodeJpeg(Host("odd.jpg"), nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(320, back->width);
  EXPECT_EQ(240, back->height);
}

TEST_F(ImageFile, ImageStepStretchesTheGrayLevels) {
  std::vector<std::uint8_t> dull;
  // The levels run from 100 to 131, each used twice, which leaves room to stretch at both ends.
  for (int i = 0; i < 64; ++i) dull.push_back(static_cast<std::uint8_t>(100 + i % 32));
  ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\plain.bmp", dull.data(), 64, 8, 8, 0));
  // 0x100 is added to format 0, so the two files differ only by the image step.
  ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\step.bmp", dull.data(), 64, 8, 8, 0x100));
  auto plain = ce::DecodeBmp(Host("plain.bmp"), nullptr);
  auto step = ce::DecodeBmp(Host("step.bmp"), nullptr);
  ASSERT_TRUE(plain && step);
  EXPECT_EQ(dull, plain->pixels);
  // The darkest input, 100, must have moved to 0 and the brightest, 131, to 255, while the plain
  // file keeps its levels.
  EXPECT_EQ(0, *std::min_element(step->pixels.begin(), step->pixels.end()));
  EXPECT_EQ(255, *std::max_element(step->pixels.begin(), step->pixels.end()));
}

TEST_F(ImageFile, MissingFoldersAreMadeAndLongPathsTakenUpTo255Characters) {
  const auto gray = Numbered(4, 4);
  // None of these folders is made by the test beforehand.
  ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\FlashDisk\\Pictures\\Day1\\a.bmp", gray.data(), 16, 4, 4, 0));
  EXPECT_TRUE(Exists("FlashDisk/Pictures/Day1/a.bmp"));
  // 255 characters: "\" + 100 + "\" + 153.
  const std::u16string folder(100, u'd');
  // The name part is 149 letters plus the 4 of the extension, which gives 1 + 100 + 1 + 153 = 255.
  std::u16string path = u"\\" + folder + u"\\" + std::u16string(149, u'f') + u".bmp";
  ASSERT_EQ(255u, path.size());
  EXPECT_EQ(KX_SUCCESS, KXMakeImageFile(path.c_str(), gray.data(), 16, 4, 4, 0));
  // The letter goes in after the leading backslash, so the path stays well formed and only its
  // length, now 256, is over the limit.
  path.insert(1, u"x");
  EXPECT_EQ(KX_BAD_PARAMETER, KXMakeImageFile(path.c_str(), gray.data(), 16, 4, 4, 0));
}

TEST_F(ImageFile, BadArgumentsAreRefusedBeforeAnythingIsMade) {
  // 10 x 11 gives the 110 bytes used in the table, so each refused row differs from a valid call
  // in the one argument its label names.
  const auto gray = Numbered(10, 11);
  // The backslash and 255 letters make 256 characters, one too many.
  const std::u16string long_path = u"\\" + std::u16string(255, u'n');
  struct Case {
    const char* what;
    const char16_t* path;
    const std::uint8_t* pixels;
    uint32_t size;
    uint16_t w, h;
    uint32_t options;
    int result;
  } cases[] = {
      {"empty path", u"", gray.data(), 110, 10, 11, 0, KX_BAD_PARAMETER},
      {"null path", nullptr, gray.data(), 110, 10, 11, 0, KX_BAD_PARAMETER},
      {"256 characters", long_path.c_str(), gray.data(), 110, 10, 11, 0, KX_BAD_PARAMETER},
      {"format 4", u"\\x.bmp", gray.data(), 110, 10, 11, 4, KX_BAD_PARAMETER},
      {"format 4 with the step", u"\\x.bmp", gray.data(), 110, 10, 11, 0x104, KX_BAD_PARAMETER},
      {"width 0", u"\\x.bmp", gray.data(), 110, 0, 11, 0, KX_BAD_PARAMETER},
      {"height 0", u"\\x.bmp", gray.data(), 110, 10, 0, 0, KX_BAD_PARAMETER},
      {"size 0", u"\\x.bmp", gray.data(), 0, 10, 11, 0, KX_BAD_PARAMETER},
      {"size not width x height", u"\\x.bmp", gray.data(), 100, 10, 11, 0, KX_BAD_PARAMETER},
      {"no pixels", u"\\x.bmp", nullptr, 110, 10, 11, 0, KX_BAD_PARAMETER},
      // 65535 x 65535: the size fits 32 bits, the working image would not fit
      // the cap; refused without reading a pixel.
      {"too large", u"\\x.bmp", gray.data(), 65535u * 65535u, 65535, 65535, 0, KX_NO_MEMORY},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, KXMakeImageFile(c.path, c.pixels, c.size, c.w, c.h, c.options)) << c.what;
    // The rows with a usable path share this name, so a file created before the arguments were
    // checked would show up here.
    EXPECT_FALSE(Exists("x.bmp")) << c.what;
  }
}

TEST_F(ImageFile, AFileThatCannotBeCreatedGivesTheFileError) {
  const auto gray = Numbered(4, 4);
  // The file has to exist as a BMP first, so that the refused JPEG write can be told apart from
  // it.
  ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\keep.bmp", gray.data(), 16, 4, 4, 0));
  ASSERT_TRUE(ce::SetFileAttributes(u"\\keep.bmp", ce::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(KX_FILE_ERROR, KXMakeImageFile(u"\\keep.bmp", gray.data(), 16, 4, 4, 3));
  // The old content must survive the failed write; a JPEG would begin with 0xFF instead of 'B'.
  EXPECT_EQ('B', Host("keep.bmp")[0]);
  // Here the name itself cannot be created, since angle brackets are not allowed in Windows file
  // names.
  EXPECT_EQ(KX_FILE_ERROR, KXMakeImageFile(u"\\bad<name>.bmp", gray.data(), 16, 4, 4, 0));
}

}  // namespace
