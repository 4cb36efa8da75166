// IMPDrawOutHistogram: a linear stretch between two cut-off levels found from
// the histogram of all the picture's bytes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "ce/impress.h"
#include "ce/module.h"

namespace {

constexpr std::uint64_t kCutOffPerMille = 10;  // 1% at each end

using Histogram = std::array<std::uint64_t, 256>;

// The lowest level at or below which more than `cut` samples lie, and the
// highest at or above which more than `cut` samples lie.
void CutOffLevels(const Histogram& h, std::uint64_t cut, int& low, int& high) {
  std::uint64_t seen = 0;
  for (low = 0; low < 255; ++low) {
    seen += h[low];
    if (seen > cut) break;
  }
  seen = 0;
  for (high = 255; high > 0; --high) {
    seen += h[high];
    if (seen > cut) break;
  }
}

}  // namespace

extern "C" int IMPDrawOutHistogram(const ImpImageRecord* record) {
  if (record == nullptr || record->pixels == nullptr || record->bits_per_pixel != 24) return 0;
  if (record->width == 0 || record->height == 0) return 0;
  const std::uint64_t pixels = std::uint64_t{record->width} * record->height;
  if (pixels > IMP_MAX_PIXELS) return 0;
  const std::size_t samples = static_cast<std::size_t>(pixels) * 3;
  std::uint8_t* p = record->pixels;

  Histogram histogram{};
  for (std::size_t i = 0; i < samples; ++i) ++histogram[p[i]];
  int low = 0, high = 255;
  CutOffLevels(histogram, samples * kCutOffPerMille / 1000, low, high);
  if (high <= low) return 1;  // one level (or nearly): nothing to spread

  std::array<std::uint8_t, 256> map{};
  for (int v = 0; v < 256; ++v) {
    const int clamped = v < low ? low : (v > high ? high : v);
    map[v] = static_cast<std::uint8_t>(((clamped - low) * 255 + (high - low) / 2) / (high - low));
  }
  for (std::size_t i = 0; i < samples; ++i) p[i] = map[p[i]];
  return 1;
}

CE_MODULE_EXPORTS({"IMPDrawOutHistogram", 1, reinterpret_cast<void*>(&IMPDrawOutHistogram)})
