// The five preset scan modes and how the current one is recognised. A preset
// sets the exposure record's MaxExposure, MaxGain and FrameRate and the
// illumination. Imagers of a kind above 7 keep their own exposure limits: for
// them the library keeps the preset's MaxExposure and MaxGain aside and does
// not send them to the decoder kit.
#include <array>

#include "intensity_block.h"
#include "kxdecodece.h"
#include "reader_state.h"

using namespace kx;

namespace {

struct ScanModeRow {
  uint32_t max_exposure;
  uint32_t max_gain;
  uint32_t frame_rate;
  uint16_t illumination;
};

// Modes 0 "default", 1 "outdoors", 2 "indoors by a window", 3 "indoors",
// 4 "warehouse"; mode 5 is "user defined" and has no row.
constexpr std::array<ScanModeRow, 5> kScanModeTable{{
    {100, 2, 30, 100},
    {100, 2, 30, 50},
    {200, 2, 30, 50},
    {400, 2, 30, 100},
    {750, 2, 30, 100},
}};
constexpr uint32_t kUserDefinedMode = 5;
constexpr uint32_t kLastImagerKindWithKitLimits = 7;

// KeptAsideExposure: the limits of the last preset set for an imager that
// keeps its own.
struct KeptAsideExposure {
  uint32_t max_exposure = 0;
  uint32_t max_gain = 0;
};
KeptAsideExposure kept_aside;

bool KitHoldsExposureLimits() { return ReadImagerKind() <= kLastImagerKindWithKitLimits; }

}  // namespace

int KXSetScanMode(uint32_t mode) {
  if (mode > kUserDefinedMode) return KX_BAD_PARAMETER;
  if (mode == kUserDefinedMode) return KX_SUCCESS;
  ExposureSettings exposure{};
  if (int r = KXGetExposureSettings(&exposure)) return r;
  uint16_t aimer = 0, illumination = 0;
  if (int r = KXGetLEDIntensity(&aimer, &illumination)) return r;
  const ScanModeRow& row = kScanModeTable[mode];
  if (KitHoldsExposureLimits()) {
    exposure.values[KX_MAX_EXPOSURE] = row.max_exposure;
    exposure.values[KX_MAX_GAIN] = row.max_gain;
  } else {
    kept_aside = {row.max_exposure, row.max_gain};
  }
  exposure.values[KX_FRAME_RATE] = row.frame_rate;
  if (int r = KXSetExposureSettings(&exposure)) return r;
  return KXSetLEDIntensity(aimer, row.illumination);
}

int KXGetScanMode(uint32_t* mode) {
  if (!mode) return KX_BAD_PARAMETER;
  ExposureSettings exposure{};
  if (int r = KXGetExposureSettings(&exposure)) return r;
  uint16_t aimer = 0, illumination = 0;
  if (int r = KXGetLEDIntensity(&aimer, &illumination)) return r;
  uint32_t max_exposure = kept_aside.max_exposure, max_gain = kept_aside.max_gain;
  if (KitHoldsExposureLimits()) {
    max_exposure = exposure.values[KX_MAX_EXPOSURE];
    max_gain = exposure.values[KX_MAX_GAIN];
  }
  uint32_t found = kUserDefinedMode;
  for (uint32_t m = 0; m < kScanModeTable.size() && found == kUserDefinedMode; ++m) {
    const ScanModeRow& row = kScanModeTable[m];
    if (row.max_exposure == max_exposure && row.max_gain == max_gain &&
        row.frame_rate == exposure.values[KX_FRAME_RATE] && row.illumination == illumination)
      found = m;
  }
  *mode = found;
  return KX_SUCCESS;
}
