// 8-bit gray images as the imaging engine delivers them (one byte per pixel,
// rows top to bottom, no padding) and the few geometric steps the engine and
// the decoder kit need: scaling into a frame, subsampling and resampling a
// region around a symbol.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ce {

struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height bytes, top row first

  GrayImage() = default;
  GrayImage(int w, int h, std::uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
  const std::uint8_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

// Scales `src` to `w` x `h`: area averaging where it shrinks, nearest pixel
// where it grows by a whole factor, bilinear otherwise.
GrayImage Resize(const GrayImage& src, int w, int h);

// Resamples the rectangle [x0, x1) x [y0, y1) of `src` (fractional pixel
// coordinates, may reach outside the image) into an `out_w` x `out_h` image.
// Outside the source the pixels are `fill`.
GrayImage ResampleRegion(const GrayImage& src, double x0, double y0, double x1, double y1, int out_w, int out_h,
                         std::uint8_t fill);

// Every `step`-th pixel of every `step`-th row of the rectangle
// [left, right) x [top, bottom) of `src` (the caller checks the bounds).
GrayImage Subsample(const GrayImage& src, int left, int top, int right, int bottom, int step);

// Copies `src` into `dst` with its top left corner at (x, y), clipped.
void Paste(GrayImage& dst, const GrayImage& src, int x, int y);

}  // namespace ce
