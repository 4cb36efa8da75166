// Pixels: the memory behind a bitmap or a window. Rows are laid out as the
// platform's device-independent bitmaps have them (4-byte aligned rows; 32
// bits as B, G, R, x bytes; 24 bits as B, G, R; 8 and 1 bits index a colour
// table), top-down unless made bottom-up, so that a program writing the bits
// of a DIB section sees the layout it expects.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "ce/window_types.h"

namespace ce::win {

class Surface {
 public:
  Surface(int width, int height, int bits_per_pixel = 32, bool bottom_up = false);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPerPixel() const { return bpp_; }
  int Stride() const { return stride_; }
  bool BottomUp() const { return bottom_up_; }
  std::uint8_t* Bits() { return bits_.data(); }
  const std::uint8_t* Bits() const { return bits_.data(); }
  std::size_t ByteSize() const { return bits_.size(); }
  std::uint8_t* Row(int y) { return bits_.data() + static_cast<std::size_t>(RowIndex(y)) * stride_; }
  const std::uint8_t* Row(int y) const {
    return bits_.data() + static_cast<std::size_t>(RowIndex(y)) * stride_;
  }

  // Colour table of 1- and 8-bit surfaces (COLORREF values).
  std::vector<COLORREF>& ColorTable() { return colors_; }
  const std::vector<COLORREF>& ColorTable() const { return colors_; }
  // True when the colour table was given by the bitmap's creator (else a
  // palette selected into the context colours it).
  bool has_own_colors = false;

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  COLORREF Get(int x, int y) const;  // Contains() must hold
  void Set(int x, int y, COLORREF c);  // Contains() must hold; 1/8-bit: nearest table colour
  // Fills a rectangle (clipped to the surface).
  void Fill(const RECT& r, COLORREF c);

  // Guards the pixels against a reader on another thread (screen capture).
  std::mutex& Mutex() { return mutex_; }

 private:
  int RowIndex(int y) const { return bottom_up_ ? height_ - 1 - y : y; }
  int width_;
  int height_;
  int bpp_;
  int stride_;
  bool bottom_up_;
  std::vector<std::uint8_t> bits_;
  std::vector<COLORREF> colors_;
  std::mutex mutex_;
};

// The colour of an index in a table, or a gray level when the table lacks it.
COLORREF TableColor(const std::vector<COLORREF>& table, unsigned index);
// The table index nearest to a colour.
unsigned NearestIndex(const std::vector<COLORREF>& table, COLORREF c);

}  // namespace ce::win
