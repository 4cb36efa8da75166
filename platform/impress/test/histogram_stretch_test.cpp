// IMPDrawOutHistogram: a dull picture is spread over the whole range with its
// order kept, outliers do not hold the stretch back, bad records change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ce/impress.h"

namespace {

// Gray 24-bit pixels (three equal bytes) from levels.
std::vector<std::uint8_t> Gray24(const std::vector<std::uint8_t>& levels) {
  std::vector<std::uint8_t> out;
  for (auto v : levels) out.insert(out.end(), 3, v);
  return out;
}

ImpImageRecord RecordOf(std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h) {
  return {w, h, 0, 24, pixels.data(), 0};
}

TEST(HistogramStretch, DullPictureSpreadsOverTheWholeRangeAndStaysGray) {
  std::vector<std::uint8_t> levels;
  for (int i = 0; i < 200; ++i) levels.push_back(static_cast<std::uint8_t>(100 + i % 51));  // 100..150
  auto pixels = Gray24(levels);
  const auto r = RecordOf(pixels, 20, 10);
  ASSERT_NE(0, IMPDrawOutHistogram(&r));
  EXPECT_EQ(0, *std::min_element(pixels.begin(), pixels.end()));
  EXPECT_EQ(255, *std::max_element(pixels.begin(), pixels.end()));
  for (std::size_t i = 0; i < levels.size(); ++i) {
    ASSERT_EQ(pixels[i * 3], pixels[i * 3 + 1]);
    ASSERT_EQ(pixels[i * 3], pixels[i * 3 + 2]);
    for (std::size_t j = 0; j < levels.size(); ++j) {
      if (levels[i] < levels[j]) {
        ASSERT_LT(pixels[i * 3], pixels[j * 3]);  // order kept, levels stay apart
      }
    }
  }
}

TEST(HistogramStretch, AFewOutliersAreCutOff) {
  // 1000 pixels between 80 and 120, two of them pure black and white.
  std::vector<std::uint8_t> levels;
  for (int i = 0; i < 998; ++i) levels.push_back(static_cast<std::uint8_t>(80 + i % 41));
  levels.push_back(0);
  levels.push_back(255);
  auto pixels = Gray24(levels);
  const auto r = RecordOf(pixels, 100, 10);
  ASSERT_NE(0, IMPDrawOutHistogram(&r));
  EXPECT_EQ(0, pixels[0]);        // 80 becomes black
  EXPECT_EQ(255, pixels[40 * 3]);  // 120 becomes white
}

TEST(HistogramStretch, OneLevelIsLeftAlone) {
  auto pixels = Gray24(std::vector<std::uint8_t>(12, 77));
  const auto before = pixels;
  const auto r = RecordOf(pixels, 4, 3);
  EXPECT_NE(0, IMPDrawOutHistogram(&r));
  EXPECT_EQ(before, pixels);
}

TEST(HistogramStretch, BadRecordsAreRefusedAndChangeNothing) {
  std::vector<std::uint8_t> levels;
  for (int i = 0; i < 16; ++i) levels.push_back(static_cast<std::uint8_t>(100 + i));
  auto pixels = Gray24(levels);
  const auto before = pixels;
  const ImpImageRecord cases[] = {
      {4, 4, 0, 8, pixels.data(), 0},   // not 24 bits
      {0, 4, 0, 24, pixels.data(), 0},  // no width
      {4, 0, 0, 24, pixels.data(), 0},  // no height
      {4, 4, 0, 24, nullptr, 0},        // no pixels
      {65536, 65536, 0, 24, pixels.data(), 0},  // too large (never read)
  };
  for (const auto& c : cases) EXPECT_EQ(0, IMPDrawOutHistogram(&c));
  EXPECT_EQ(0, IMPDrawOutHistogram(nullptr));
  EXPECT_EQ(before, pixels);
}

}  // namespace
