// Imager and decoder options besides the symbologies: the intensities, which
// go to the imager hardware layer through the shared block, and the options
// that are one decoder kit operation each (the kit checks their ranges).
#include "decoder_kit.h"
#include "intensity_block.h"
#include "kxdecodece.h"
#include "reader_state.h"

using namespace kx;

// The two structures are passed to the kit by pointer cast, so their layouts must agree. These
// checks catch a difference in size only; a reordered field would still compile and must be
// changed on both sides.
static_assert(sizeof(ExposureSettings) == sizeof(KitExposureSettings));
static_assert(sizeof(CenteringWindow) == sizeof(KitCenteringWindow));

namespace {

constexpr uint32_t kCurrent = 1;  // the kit's "current value" flag
constexpr uint16_t kMaxIntensity = 100;
constexpr uint32_t kRefusedExposureMode = 1;

}  // namespace

// The shared block is read afresh each time, and both outputs stay untouched unless the two
// readings agree.
int KXGetLEDIntensity(uint16_t* aimer, uint16_t* illumination) {
  if (!aimer || !illumination) return KX_BAD_PARAMETER;
  if (!ReadIntensityPair()) return KX_NO_MEMORY;
  const ReaderState& s = State();
  *aimer = static_cast<uint16_t>(s.aimer);
  *illumination = static_cast<uint16_t>(s.illumination);
  return KX_SUCCESS;
}

// Both values are checked before either is stored, so 100 and 101 together change nothing. The
// state is set first because WriteIntensityPair takes its values from there; it keeps them even
// when the write fails.
int KXSetLEDIntensity(uint16_t aimer, uint16_t illumination) {
  if (aimer > kMaxIntensity || illumination > kMaxIntensity) return KX_BAD_PARAMETER;
  ReaderState& s = State();
  s.illumination = illumination;
  s.aimer = aimer;
  return WriteIntensityPair() ? KX_SUCCESS : KX_NO_MEMORY;
}

int KXGetExposureSettings(ExposureSettings* settings) {
  return Kit().GetExposureSettings(reinterpret_cast<KitExposureSettings*>(settings));
}

// The pointer goes on unchecked, null included; the answer is whatever the kit returns.
int KXSetExposureSettings(const ExposureSettings* settings) {
  return Kit().SetExposureSettings(reinterpret_cast<const KitExposureSettings*>(settings));
}

// Mode 1 is turned away here and never reaches the kit; other modes are passed on.
int KXSetExposureMode(uint32_t mode) {
  if (mode == kRefusedExposureMode) return KX_NOT_SUPPORTED;
  return Kit().SetExposureMode(mode);
}

// Reading lets the caller choose the flag, while writing is fixed to the current value.
int KXGetPrintWeight(uint32_t flag, uint16_t* weight) { return Kit().GetPrintWeight(flag, weight); }
int KXSetPrintWeight(uint16_t weight) { return Kit().SetPrintWeight(kCurrent, weight); }

int KXGetDecodeCenteringWindow(uint32_t flag, uint32_t* enable, CenteringWindow* window) {
  return Kit().GetDecodeCenteringWindow(flag, enable, reinterpret_cast<KitCenteringWindow*>(window));
}

int KXSetDecodeCenteringWindow(uint32_t enable, const CenteringWindow* window) {
  return Kit().SetDecodeCenteringWindow(enable, reinterpret_cast<const KitCenteringWindow*>(window));
}

// The attempt and time limits use the current value in both directions, so the caller has no flag
// to pass.
int KXGetDecodeAttemptLimit(uint16_t* limit) { return Kit().GetDecodeAttemptLimit(kCurrent, limit); }
int KXSetDecodeAttemptLimit(uint16_t limit) { return Kit().SetDecodeAttemptLimit(kCurrent, limit); }
int KXGetSearchTimeLimit(uint16_t* limit) { return Kit().GetSearchTimeLimit(kCurrent, limit); }
int KXSetSearchTimeLimit(uint16_t limit) { return Kit().SetSearchTimeLimit(kCurrent, limit); }

int KXAimerOn(uint32_t on) { return Kit().AimerOn(on); }
int KXLightsOn(uint32_t on) { return Kit().LightsOn(on); }
int KXGetImagerInfo(uint16_t* a, uint16_t* b, uint16_t* c) { return Kit().GetImagerInfo(a, b, c); }
int KXGetSetupImager(uint32_t flag, uint32_t* values) { return Kit().GetSetupImager(flag, values); }
