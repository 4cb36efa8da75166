/*
 * Scales, crops and pastes gray images. Resize repeats pixels for whole-factor enlargement and
 * hands other sizes to ResampleRegion, which maps each output pixel back to a source rectangle and
 * either averages it or interpolates at its centre. Subsample and Paste copy pixels unchanged.
 */
#include "ce/gray_image.h"

#include <algorithm>
#include <cmath>

namespace ce {

namespace {

// Mean of the source pixels covered by [x0, x1) x [y0, y1), each pixel
// weighted by the part of it that the rectangle covers; pixels outside the
// image count as `fill`.
std::uint8_t AreaMean(const GrayImage& src, double x0, double y0, double x1, double y1, std::uint8_t fill) {
  double sum = 0;
  double area = 0;
  const int ix0 = static_cast<int>(std::floor(x0));
  const int iy0 = static_cast<int>(std::floor(y0));
  const int ix1 = static_cast<int>(std::ceil(x1));
  const int iy1 = static_cast<int>(std::ceil(y1));
  for (int y = iy0; y < iy1; ++y) {
    // The covered share of this row. Across [0.5, 2.0), pixel 0 weighs 0.5 and pixel 1 weighs 1;
    // with values 100 and 40 the mean is (50 + 40) / 1.5 = 60.
    const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
    if (wy <= 0) continue;
    for (int x = ix0; x < ix1; ++x) {
      const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
      if (wx <= 0) continue;
      const bool inside = x >= 0 && y >= 0 && x < src.width && y < src.height;
      sum += wx * wy * (inside ? src.At(x, y) : fill);
      area += wx * wy;
    }
  }
  if (area <= 0) return fill;
  return static_cast<std::uint8_t>(std::clamp(std::lround(sum / area), 0L, 255L));
}

// Blends the four pixels whose centres surround the point. For x = 1.25 the shift gives 0.75, so
// column 0 counts a quarter and column 1 three quarters.
std::uint8_t Bilinear(const GrayImage& src, double x, double y, std::uint8_t fill) {
  // Pixel centres sit at half coordinates.
  x -= 0.5;
  y -= 0.5;
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0;
  const double fy = y - y0;
  auto px = [&](int xx, int yy) -> double {
    if (xx < 0 || yy < 0 || xx >= src.width || yy >= src.height) {
      // Clamp at the border so that the edge does not fade into `fill`.
      if (xx >= -1 && yy >= -1 && xx <= src.width && yy <= src.height && src.width > 0 && src.height > 0)
        return src.At(std::clamp(xx, 0, src.width - 1), std::clamp(yy, 0, src.height - 1));
      return fill;
    }
    return src.At(xx, yy);
  };
  const double v = (1 - fy) * ((1 - fx) * px(x0, y0) + fx * px(x0 + 1, y0)) +
                   fy * ((1 - fx) * px(x0, y0 + 1) + fx * px(x0 + 1, y0 + 1));
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

GrayImage ResampleRegion(const GrayImage& src, double x0, double y0, double x1, double y1, int out_w, int out_h,
                         std::uint8_t fill) {
  GrayImage out(out_w, out_h, fill);
  if (out_w <= 0 || out_h <= 0 || x1 <= x0 || y1 <= y0) return out;
  const double sx = (x1 - x0) / out_w;
  const double sy = (y1 - y0) / out_h;
  // Shrinking along one axis is enough to choose averaging for both, since interpolation would
  // skip source pixels there.
  const bool shrink = sx > 1.0 || sy > 1.0;
  for (int y = 0; y < out_h; ++y) {
    std::uint8_t* row = out.Row(y);
    // Computed from the index instead of summed up, so rounding errors do not accumulate.
    const double ya = y0 + y * sy;
    for (int x = 0; x < out_w; ++x) {
      const double xa = x0 + x * sx;
      row[x] = shrink ? AreaMean(src, xa, ya, xa + sx, ya + sy, fill)
                      : Bilinear(src, xa + sx / 2, ya + sy / 2, fill);
    }
  }
  return out;
}

GrayImage Resize(const GrayImage& src, int w, int h) {
  if (src.Empty() || w <= 0 || h <= 0) return GrayImage(std::max(w, 0), std::max(h, 0));
  // Holds only for the same whole factor on both axes. From 3 x 2 to 6 x 4, k is 2 and the columns
  // read 0 0 1 1 2 2; equal sizes give k = 1, a plain copy.
  if (w % src.width == 0 && h % src.height == 0 && w / src.width == h / src.height) {
    const int k = w / src.width;
    GrayImage out(w, h);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* in = src.Row(y / k);
      std::uint8_t* row = out.Row(y);
      for (int x = 0; x < w; ++x) row[x] = in[x / k];
    }
    return out;
  }
  return ResampleRegion(src, 0, 0, src.width, src.height, w, h, 255);
}

// The divisions round down, so a remainder is dropped: 10 columns at step 3 give 3, taken at
// offsets 0, 3 and 6. A step below 1 or an empty rectangle gives an empty image.
GrayImage Subsample(const GrayImage& src, int left, int top, int right, int bottom, int step) {
  if (step < 1 || right <= left || bottom <= top) return {};
  const int w = (right - left) / step;
  const int h = (bottom - top) / step;
  GrayImage out(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = src.Row(top + y * step) + left;
    std::uint8_t* row = out.Row(y);
    for (int x = 0; x < w; ++x) row[x] = in[x * step];
  }
  return out;
}

void Paste(GrayImage& dst, const GrayImage& src, int x, int y) {
  for (int sy = 0; sy < src.height; ++sy) {
    const int dy = y + sy;
    if (dy < 0 || dy >= dst.height) continue;
    // The source columns that land inside `dst`. At x = -3 copying starts at source column 3; at x
    // = 5, 8 columns pasted into a width of 10 are cut to the first 5.
    const int sx0 = std::max(0, -x);
    const int sx1 = std::min(src.width, dst.width - x);
    if (sx1 <= sx0) continue;
    std::copy(src.Row(sy) + sx0, src.Row(sy) + sx1, dst.Row(dy) + x + sx0);
  }
}

}  // namespace ce
