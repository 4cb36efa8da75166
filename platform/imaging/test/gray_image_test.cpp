/*
 * Checks subsampling, resizing, region resampling and pasting of gray images on small patterns
 * whose results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "ce/gray_image.h"

namespace {

ce::GrayImage Ramp(int w, int h) {
  ce::GrayImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Row(y)[x] = static_cast<std::uint8_t>((x + y) % 256);
  return img;
}

TEST(GrayImage, SubsampleTakesEveryStepthPixel) {
  const auto frame = Ramp(640, 480);
  const auto stream = ce::Subsample(frame, 0, 0, 640, 480, 4);
  EXPECT_EQ(stream.width, 160);
  EXPECT_EQ(stream.height, 120);
  EXPECT_EQ(stream.pixels.size(), 19200u);
  EXPECT_EQ(stream.At(3, 2), frame.At(12, 8));
  // The third and fourth bounds are the right and bottom edges, not sizes: (301 - 100) / 2 drops
  // the odd column and gives 100.
  const auto part = ce::Subsample(frame, 100, 50, 301, 250, 2);
  EXPECT_EQ(part.width, 100);
  EXPECT_EQ(part.height, 100);
  EXPECT_EQ(part.At(1, 1), frame.At(102, 52));
}

TEST(GrayImage, ResizeAveragesWhenShrinkingAndRepeatsWholeFactors) {
  ce::GrayImage checker(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) checker.Row(y)[x] = ((x + y) % 2) ? 200 : 0;
  const auto half = ce::Resize(checker, 2, 2);
  // Each 2 x 2 block holds two 0s and two 200s.
  for (auto p : half.pixels) EXPECT_EQ(p, 100);
  const auto triple = ce::Resize(checker, 12, 12);
  EXPECT_EQ(triple.At(0, 0), 0);
  EXPECT_EQ(triple.At(2, 2), 0);
  EXPECT_EQ(triple.At(3, 0), 200);
}

TEST(GrayImage, ResampleRegionFillsOutsideTheSource) {
  ce::GrayImage img(10, 10, 50);
  // Output columns 0..9 map to source columns -10..-1 and take the fill value 7; column 15 maps to
  // source column 5.
  const auto out = ce::ResampleRegion(img, -10, 0, 10, 10, 20, 10, 7);
  EXPECT_EQ(out.width, 20);
  EXPECT_EQ(out.At(0, 5), 7);
  EXPECT_EQ(out.At(15, 5), 50);
  ce::GrayImage dst(5, 5, 0);
  ce::Paste(dst, ce::GrayImage(3, 3, 9), 3, -1);  // clipped on two sides
  EXPECT_EQ(dst.At(3, 0), 9);
  EXPECT_EQ(dst.At(4, 1), 9);
  EXPECT_EQ(dst.At(3, 2), 0);
  EXPECT_EQ(dst.At(2, 0), 0);
}

}  // namespace
