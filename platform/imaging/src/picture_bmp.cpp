/*
 * Decodes uncompressed and bit-field BMP bytes into an 8-bit gray image. The decoder checks the
 * headers, then size, depth and channel masks, then the palette and the pixel area, and only after
 * that allocates and converts. Each check guards the reads that follow it, because the
 * little-endian readers do no bounds checks of their own. Palettes are turned gray once, direct
 * colours pixel by pixel, with the same weights.
 */
#include <array>
#include <cstdlib>

#include "ce/picture.h"

namespace ce {

namespace {

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The weights add up to 1000, so white stays 255; pure red gives 255 * 299 / 1000 = 76.
std::uint8_t Luma(int r, int g, int b) { return static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114) / 1000); }

// One channel of a bit-field pixel, scaled to 0..255.
int Channel(std::uint32_t pixel, std::uint32_t mask) {
  // The search below needs at least one set bit to stop.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const std::uint32_t max = mask >> shift;
  // With mask 0x7C00 the shift is 10 and max is 31, so a field of 16 becomes 16 * 255 / 31 = 131.
  // The product is 64-bit because a wide mask times 255 would overflow 32 bits.
  return static_cast<int>(static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

std::optional<GrayImage> DecodeBmp(std::span<const std::uint8_t> b, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<GrayImage> {
    if (error) *error = std::string("BMP: ") + why;
    return std::nullopt;
  };
  // 26 bytes hold the 14-byte file header and the smallest info header of 12, so the core header
  // reads stay inside.
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return fail("bad signature");
  const std::uint32_t data_at = U32(b, 10);
  const std::uint32_t info_size = U32(b, 14);
  if (info_size < 12 || info_size > b.size() - 14) return fail("bad header");
  std::int64_t w, h;
  int bpp;
  std::uint32_t compression = 0, colours = 0;
  if (info_size == 12) {  // the old core header
    w = U16(b, 18);
    h = static_cast<std::int16_t>(U16(b, 20));
    bpp = U16(b, 24);
  } else {
    if (info_size < 40) return fail("bad header");
    w = static_cast<std::int32_t>(U32(b, 18));
    h = static_cast<std::int32_t>(U32(b, 22));
    bpp = U16(b, 28);
    compression = U32(b, 30);
    colours = U32(b, 46);
  }
  // A negative height means the rows are stored top first, so the sign is noted before it is
  // dropped.
  const bool top_down = h < 0;
  h = std::llabs(h);
  if (!PictureSizeAllowed(w, h)) return fail("picture too large or empty");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return fail("unsupported bit depth");
  std::uint32_t masks[3] = {0, 0, 0};
  if (compression == 3 && (bpp == 16 || bpp == 32)) {
    // The masks follow a 40-byte header, or sit inside a larger one.
    if (b.size() < 14 + 40 + 12) return fail("bad header");
    for (int i = 0; i < 3; ++i) masks[i] = U32(b, 14 + 40 + 4 * i);
  } else if (compression != 0) {
    return fail("compressed pictures are not supported");
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  std::array<std::uint8_t, 256> palette{};
  if (bpp <= 8) {
    // A count of 0 means a full palette, 256 entries at 8 bits, and a larger count is cut to that.
    // Indices past a shorter palette find the zero fill and come out black.
    const std::size_t entries = colours ? std::min<std::uint32_t>(colours, 1u << bpp) : (1u << bpp);
    const std::size_t entry_size = info_size == 12 ? 3 : 4;
    const std::size_t at = 14 + info_size;
    if (at + entries * entry_size > b.size()) return fail("palette cut short");
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* p = &b[at + i * entry_size];
      palette[i] = Luma(p[2], p[1], p[0]);
    }
  }
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
  // bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
  // data_at is tested first so that the unsigned subtraction cannot wrap.
  if (data_at > b.size() || (b.size() - data_at) < stride * static_cast<std::uint64_t>(h))
    return fail("pixel data cut short");
  GrayImage out(static_cast<int>(w), static_cast<int>(h));
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* row = &b[data_at + stride * (top_down ? y : out.height - 1 - y)];
    std::uint8_t* dst = out.Row(y);
    for (int x = 0; x < out.width; ++x) {
      switch (bpp) {
        case 1: dst[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: dst[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: dst[x] = palette[row[x]]; break;
        case 16: {
          const std::uint32_t px = row[2 * x] | row[2 * x + 1] << 8;
          dst[x] = Luma(Channel(px, masks[0]), Channel(px, masks[1]), Channel(px, masks[2]));
          break;
        }
        case 24: dst[x] = Luma(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        case 32: {
          const std::uint32_t px = U32(std::span<const std::uint8_t>(row, 4 * (x + 1)), 4 * x);
          dst[x] = Luma(Channel(px, masks[0]), Channel(px, masks[1]), Channel(px, masks[2]));
          break;
        }
      }
    }
  }
  return out;
}

}  // namespace ce
