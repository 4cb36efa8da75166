/*
 * Runs the picture decoders on files built in memory, a few sample PNGs and deliberately damaged
 * data. The builders write each format by hand or through its library, so the expected gray values
 * follow from the input. In-memory files go through DecodePicture, which gets only the bytes and
 * has to tell the format from them. The damage test reuses the builders and checks that a refusal
 * of altered bytes comes with a reason.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ce/picture.h"
#include "ce/testing/sample_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
// Little-endian, as BMP fields are; the buffer must already reach past the field.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BMP with a 40-byte header; `rows` are given top row first and written in
// the file's order; palette entries are gray.
Bytes MakeBmp(int w, int h, int bpp, bool top_down, const std::vector<Bytes>& rows, int palette_entries) {
  // The same rounding up to 4 bytes as in the decoder; the zero fill of b supplies the padding.
  const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  const std::size_t data_at = 54 + palette_entries * 4;
  Bytes b(data_at + stride * h, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(data_at));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(w));
  Put32(b, 22, static_cast<std::uint32_t>(top_down ? -h : h));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint16_t>(bpp));
  for (int i = 0; i < palette_entries; ++i) {
    // Two entries give black and white. Larger palettes run backwards, so a decoder that returned
    // raw indices would fail: index 3 must read as 252.
    const std::uint8_t g = static_cast<std::uint8_t>(palette_entries == 2 ? i * 255 : 255 - i);
    b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = g;
  }
  for (int y = 0; y < h; ++y) {
    // Bottom-up files hold the last row first: with h = 2, picture row 0 goes to file row 1.
    const int file_row = top_down ? y : h - 1 - y;
    std::copy(rows[y].begin(), rows[y].end(), b.begin() + data_at + stride * file_row);
  }
  return b;
}

// A literal turned into std::string ends at its first zero byte, so samples with zero bytes have
// to be appended separately.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Picture, BmpDepthsAndRowOrders) {
  struct Case {
    const char* name;
    int bpp;
    bool top_down;
    std::vector<Bytes> rows;
    int palette;
    std::vector<std::uint8_t> expect;  // 3 x 2 pixels, top row first
  };
  // In the 1-bit case 0b10100000 gives indices 1, 0, 1 and so 255, 0, 255. The 24- and 32-bit rows
  // hold blue first: 0, 0, 255 is pure red, 255 * 299 / 1000 = 76; green gives 149 and blue 29.
  const std::vector<Case> cases = {
      {"1-bit", 1, false, {{0b10100000}, {0b01000000}}, 2, {255, 0, 255, 0, 255, 0}},
      {"4-bit", 4, false, {{0x01, 0x20}, {0x34, 0x50}}, 16, {255, 254, 253, 252, 251, 250}},
      {"8-bit top-down", 8, true, {{0, 1, 2}, {3, 4, 5}}, 256, {255, 254, 253, 252, 251, 250}},
      {"24-bit", 24, false, {{0, 0, 0, 255, 255, 255, 0, 0, 255}, {0, 255, 0, 255, 0, 0, 10, 10, 10}}, 0,
       {0, 255, 76, 149, 29, 10}},
      {"32-bit", 32, false,
       {{0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0}, {0, 255, 0, 0, 255, 0, 0, 0, 10, 10, 10, 0}}, 0,
       {0, 255, 76, 149, 29, 10}},
  };
  for (const auto& c : cases) {
    std::string error;
    auto image = ce::DecodePicture(MakeBmp(3, 2, c.bpp, c.top_down, c.rows, c.palette), &error);
    ASSERT_TRUE(image) << c.name << ": " << error;
    EXPECT_EQ(image->width, 3) << c.name;
    EXPECT_EQ(image->height, 2) << c.name;
    EXPECT_EQ(image->pixels, c.expect) << c.name;
  }
}

TEST(Picture, PgmBinaryAsciiAndSixteenBit) {
  auto binary = ce::DecodePicture(Text("P5\n# a comment\n2 1\n255\n\x10\x80"));
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->pixels, (std::vector<std::uint8_t>{0x10, 0x80}));
  auto ascii = ce::DecodePicture(Text("P2 3 1 4 0 2 4\n"));
  ASSERT_TRUE(ascii);
  EXPECT_EQ(ascii->pixels, (std::vector<std::uint8_t>{0, 128, 255}));
  Bytes wide = Text("P5 2 1 65535\n");
  wide.insert(wide.end(), {0xFF, 0xFF, 0x00, 0x00});
  auto sixteen = ce::DecodePicture(wide);
  ASSERT_TRUE(sixteen);
  EXPECT_EQ(sixteen->pixels, (std::vector<std::uint8_t>{255, 0}));
  // Round trip of what the scene file uses.
  ce::GrayImage img(4, 3, 7);
  // One pixel that differs, at column 1 of row 1, would show up a shift or a swapped row.
  img.pixels[5] = 200;
  const std::string pgm = ce::EncodePgm(img);
  auto back = ce::DecodePicture(Bytes(pgm.begin(), pgm.end()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, img.pixels);
}

Bytes EncodeJpeg16x8() {
  // A 16 x 8 RGB picture with a dark left half.
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  // A null buffer with size 0 makes jpeg_mem_dest allocate one with malloc that the caller must
  // release, hence the std::free after the copy.
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&info, &out, &out_size);
  info.image_width = 16;
  info.image_height = 8;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(16 * 3);
  // The edge falls on the 8-pixel block boundary, so each block is flat and loses little in
  // compression.
  for (int x = 0; x < 16; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = x < 8 ? 20 : 230;
  while (info.next_scanline < 8) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // out and out_size are final only after jpeg_finish_compress, which flushes the remaining data.
  Bytes bytes(out, out + out_size);
  std::free(out);
  return bytes;
}

TEST(Picture, JpegDecodesToGray) {
  auto image = ce::DecodePicture(EncodeJpeg16x8());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 8);
  EXPECT_NEAR(image->At(2, 3), 20, 6);
  EXPECT_NEAR(image->At(13, 3), 230, 6);
}

TEST(Picture, SamplePngOfEveryKindLoads) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  const std::filesystem::path samples = ce::test::SamplePictures();
  // RGB, 1-bit gray, 1-bit palette, RGBA.
  for (const char* name : {"upca-1/16.png", "code39-1/1.png", "qrcode-1/1.png", "aztec-1/7.png"}) {
    std::string error;
    auto image = ce::LoadPicture(samples / name, &error);
    ASSERT_TRUE(image) << name << ": " << error;
    EXPECT_GT(image->width, 0);
    // Bar codes show strong contrast.
    const auto [lo, hi] = std::minmax_element(image->pixels.begin(), image->pixels.end());
    EXPECT_GT(*hi - *lo, 100) << name;
  }
}

TEST(Picture, BadInputIsRefusedWithAReason) {
  Bytes big_bmp = MakeBmp(1, 1, 8, false, {{0}}, 256);
  // Only the header claims the huge size, so the refusal has to come from the size check, before
  // the missing pixel data is noticed.
  Put32(big_bmp, 18, 100000);
  Put32(big_bmp, 22, 100000);
  Bytes rle = MakeBmp(1, 1, 8, false, {{0}}, 256);
  // Offset 30 is the compression field; at 8 bits a value other than 0 is refused.
  Put32(rle, 30, 1);
  Bytes cut_bmp = MakeBmp(8, 8, 24, false, std::vector<Bytes>(8, Bytes(24)), 0);
  // Eight rows of 24 bytes need 192; 182 remain.
  cut_bmp.resize(cut_bmp.size() - 10);
  const struct {
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {Text("GIF89a"), "not a PNG"},
      {Text(""), "not a PNG"},
      {Text("\x89PNG\r\n\x1a\n\0\0\0"), "PNG:"},
      {Text("\xff\xd8\xff\xe0garbage"), "JPEG:"},
      {Text("P5 2 2 255\n\x01"), "cut short"},
      {Text("P5 0 2 255\n"), "too large or empty"},
      {Text("P5 2 2 70000\n"), "maximum value"},
      {Text("P2 2 1 255 7"), "cut short"},
      {big_bmp, "too large"},
      {rle, "compressed"},
      {cut_bmp, "cut short"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ce::DecodePicture(c.bytes, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
  }
  std::string error;
  EXPECT_FALSE(ce::LoadPicture("/nonexistent/picture.png", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

Bytes EncodePng(int w, int h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  png_alloc_size_t size = 0;
  // The first call has no buffer and only reports the size needed; the second writes, and size
  // then holds the bytes used.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// Damaged files of every format (cut short at every length, bytes changed)
// are refused or read, never more.
TEST(Picture, DamagedFilesNeverHurt) {
  const std::string pgm = ce::EncodePgm(ce::GrayImage(9, 7, 100));
  const std::vector<Bytes> good = {
      EncodePng(9, 7), EncodeJpeg16x8(), Bytes(pgm.begin(), pgm.end()),
      MakeBmp(3, 2, 8, false, {{0, 1, 2}, {3, 4, 5}}, 256),
      MakeBmp(3, 2, 24, true, {Bytes(9, 1), Bytes(9, 2)}, 0)};
  for (const Bytes& original : good) {
    ASSERT_TRUE(ce::DecodePicture(original));
    // The results are not tested, since a shortened JPEG may still decode with its missing part
    // filled in; the calls only have to return.
    for (std::size_t n = 0; n < original.size(); ++n) ce::DecodePicture(Bytes(original.begin(), original.begin() + n));
    // A fixed seed repeats the same damage on each run.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = original;
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator have short cycles, so the position comes from bit 8
        // upwards and the value from the top byte.
        damaged[(seed >> 8) % damaged.size()] = static_cast<std::uint8_t>(seed >> 24);
      }
      std::string error;
      // Changed bytes may still leave a readable file, so only a refusal is checked.
      if (!ce::DecodePicture(damaged, &error)) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

}  // namespace
