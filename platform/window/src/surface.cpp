/*
 * Stores pixels at several depths in one byte buffer and converts between them and COLORREF
 * values. The constructor fixes the row length and, up to 8 bits, a gray colour table. Get turns
 * stored indices into colours through TableColor, while Set goes the other way through
 * NearestIndex, so changing the table recolours pixels already stored. Get and Set don't check
 * coordinates; Fill clips its rectangle first and then writes directly or through Set.
 */
#include "surface.h"

#include <algorithm>

namespace ce::win {

Surface::Surface(int width, int height, int bits_per_pixel, bool bottom_up)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bpp_(bits_per_pixel), bottom_up_(bottom_up) {
  // Rounds each row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, so 12 bytes.
  stride_ = ((width_ * bpp_ + 31) / 32) * 4;
  bits_.assign(static_cast<std::size_t>(stride_) * height_, 0);
  if (bpp_ <= 8) {
    colors_.resize(std::size_t{1} << bpp_);
    for (std::size_t i = 0; i < colors_.size(); ++i) {
      // Spreads the entries evenly from black to white: with 4 bits, entry 1 is 255 / 15 = 17 and
      // entry 15 is 255.
      auto level = static_cast<BYTE>(i * 255 / (colors_.size() - 1));
      colors_[i] = RGB(level, level, level);
    }
  }
}

COLORREF TableColor(const std::vector<COLORREF>& table, unsigned index) {
  if (index < table.size()) return table[index];
  auto level = static_cast<BYTE>(std::min(index, 255u));
  return RGB(level, level, level);
}

unsigned NearestIndex(const std::vector<COLORREF>& table, COLORREF c) {
  unsigned best = 0;
  // A negative distance means nothing has been compared yet. An empty table thus gives 0, and of
  // equally near entries the lowest index wins.
  long best_d = -1;
  for (unsigned i = 0; i < table.size(); ++i) {
    long dr = static_cast<long>(GetRValue(table[i])) - GetRValue(c);
    long dg = static_cast<long>(GetGValue(table[i])) - GetGValue(c);
    long db = static_cast<long>(GetBValue(table[i])) - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

COLORREF Surface::Get(int x, int y) const {
  const std::uint8_t* row = Row(y);
  switch (bpp_) {
    case 32:
    case 24: {
      const std::uint8_t* p = row + x * (bpp_ / 8);
      return RGB(p[2], p[1], p[0]);
    }
    case 16: {
      // The low byte comes first in memory.
      std::uint16_t v = static_cast<std::uint16_t>(row[x * 2] | (row[x * 2 + 1] << 8));
      // 5-5-5
      auto r = static_cast<BYTE>(((v >> 10) & 0x1F) * 255 / 31);
      // Stretches 0 to 31 over 0 to 255, so that full strength stays full: 31 gives 255, 16 gives
      // 131.
      auto g = static_cast<BYTE>(((v >> 5) & 0x1F) * 255 / 31);
      auto b = static_cast<BYTE>((v & 0x1F) * 255 / 31);
      return RGB(r, g, b);
    }
    case 8:
      return TableColor(colors_, row[x]);
    case 4:
      // An even x is the high half of the byte, an odd x the low half.
      return TableColor(colors_, (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF);
    case 1:
      // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
      return TableColor(colors_, (row[x / 8] >> (7 - (x & 7))) & 1);
    default:
      return 0;
  }
}

void Surface::Set(int x, int y, COLORREF c) {
  std::uint8_t* row = Row(y);
  switch (bpp_) {
    case 32:
    case 24: {
      std::uint8_t* p = row + x * (bpp_ / 8);
      // At 32 bits the fourth byte is left as it is, whereas Fill sets it to 0.
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
      return;
    }
    case 16: {
      // Drops the low 3 bits of each part, so a colour may come back changed: 200 is stored as 25
      // and read as 205.
      auto v = static_cast<std::uint16_t>(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
      row[x * 2] = static_cast<std::uint8_t>(v & 0xFF);
      row[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
      return;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(NearestIndex(colors_, c));
      return;
    case 4: {
      auto i = static_cast<std::uint8_t>(NearestIndex(colors_, c) & 0xF);
      std::uint8_t& b = row[x / 2];
      // Two pixels share the byte, so the neighbour's half is kept.
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | i) : static_cast<std::uint8_t>((b & 0x0F) | (i << 4));
      return;
    }
    case 1: {
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (NearestIndex(colors_, c) != 0)
        row[x / 8] |= bit;
      else
        row[x / 8] &= static_cast<std::uint8_t>(~bit);
      return;
    }
    default:
      return;
  }
}

void Surface::Fill(const RECT& r, COLORREF c) {
  int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
  int rr = std::min<int>(r.right, width_), b = std::min<int>(r.bottom, height_);
  // Empty, reversed or wholly outside rectangles end here; past this point every pixel written
  // lies inside the surface.
  if (l >= rr || t >= b) return;
  if (bpp_ == 32) {
    std::uint32_t v = (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    for (int y = t; y < b; ++y) {
      auto* p = reinterpret_cast<std::uint32_t*>(Row(y));
      std::fill(p + l, p + rr, v);
    }
    return;
  }
  for (int y = t; y < b; ++y)
    for (int x = l; x < rr; ++x) Set(x, y, c);
}

}  // namespace ce::win
