// Imager and decode options in a running terminal: intensities through the
// shared block, the preset scan modes under each imager kind, the options
// that the kit and the engine take.
#include <gtest/gtest.h>

#include <cstring>

#include "ce/scan_engine.h"
#include "ce/sync.h"
#include "intensity_share.h"
#include "kxdecodece.h"
#include "running_reader.h"

namespace kx::testing {
namespace {

// The shared block as a hardware layer sees it.
class LayerView {
 public:
  // If either step fails, block_ stays null and operator bool reports it. The arrow operator does
  // not check, so a test asserts the view before using it.
  LayerView() {
    mapping_ = ce::CreateFileMapping(INTENSITY_SHARE_BYTES, INTENSITY_SHARE_NAME);
    if (mapping_) block_ = static_cast<IntensityShare*>(ce::MapViewOfFile(mapping_));
  }
  // The view goes before the handle it was mapped from, and each is released only if it was
  // obtained.
  ~LayerView() {
    if (block_) ce::UnmapViewOfFile(block_);
    if (mapping_) ce::CloseHandle(mapping_);
  }
  IntensityShare* operator->() { return block_; }
  explicit operator bool() const { return block_ != nullptr; }

 private:
  ce::HANDLE mapping_ = nullptr;
  IntensityShare* block_ = nullptr;
};

class ReaderOptions : public RunningReaderTest {
 protected:
  // The kit keeps its settings for the whole process: what these tests change
  // goes back to what they found.
  void SetUp() override {
    RunningReaderTest::SetUp();
    // Read before the test body connects or changes anything, so TearDown has the untouched record
    // to put back.
    KXGetExposureSettings(&found_exposure_);
  }
  void TearDown() override {
    // Settings go back first, since the base TearDown disconnects and stops the terminal.
    KXSetExposureSettings(&found_exposure_);
    uint16_t weight = 0;
    // Selector 0 asks for the default, while the tests use 1 for the current value. Weight and
    // window therefore need no copy taken in SetUp.
    KXGetPrintWeight(0, &weight);
    KXSetPrintWeight(weight);
    uint32_t enable = 0;
    CenteringWindow window{};
    KXGetDecodeCenteringWindow(0, &enable, &window);
    KXSetDecodeCenteringWindow(enable, &window);
    RunningReaderTest::TearDown();
  }
  ExposureSettings found_exposure_{};

  ExposureSettings Exposure() {
    ExposureSettings e{};
    EXPECT_EQ(KX_SUCCESS, KXGetExposureSettings(&e));
    return e;
  }
  uint32_t ScanMode() {
    // 99 is no scan mode, so a getter that succeeds without writing cannot pass for one.
    uint32_t mode = 99;
    EXPECT_EQ(KX_SUCCESS, KXGetScanMode(&mode));
    return mode;
  }
  uint16_t Illumination() {
    uint16_t aimer = 0, illumination = 0;
    EXPECT_EQ(KX_SUCCESS, KXGetLEDIntensity(&aimer, &illumination));
    return illumination;
  }
};

TEST_F(ReaderOptions, ConnectSetsIntensitiesLimitsAndScanModeZero) {
  // The view outlives the KXDisconnect below, so the block itself still exists when the library
  // answers KX_NO_MEMORY: what is gone is the library's own hold on it.
  LayerView layer;
  ASSERT_TRUE(layer);
  ASSERT_EQ(KX_SUCCESS, KXConnect());
  EXPECT_EQ(100u, layer->Illumination);
  EXPECT_EQ(100u, layer->Aimer);
  uint16_t search = 0, attempt = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetSearchTimeLimit(&search));
  ASSERT_EQ(KX_SUCCESS, KXGetDecodeAttemptLimit(&attempt));
  EXPECT_EQ(600, search);
  EXPECT_EQ(700, attempt);
  EXPECT_EQ(0u, ScanMode());

  // Intensities go to the block for the layer, word 0 illumination, word 1 aimer.
  ASSERT_EQ(KX_SUCCESS, KXSetLEDIntensity(30, 70));
  // The function takes the aimer first, the reverse of the block's word order. The unequal values
  // 30 and 70 would show a swap.
  EXPECT_EQ(70u, layer->Illumination);
  EXPECT_EQ(30u, layer->Aimer);
  layer->Illumination = 45;  // what a layer left there is what the library reads
  uint16_t aimer = 0, illumination = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetLEDIntensity(&aimer, &illumination));
  EXPECT_EQ(30, aimer);
  EXPECT_EQ(45, illumination);
  // Each argument goes one past the limit of 100 while the other is valid. The 45 still in the
  // block shows that a refused call does not store its valid half either.
  EXPECT_EQ(KX_BAD_PARAMETER, KXSetLEDIntensity(101, 0));
  EXPECT_EQ(KX_BAD_PARAMETER, KXSetLEDIntensity(0, 101));
  EXPECT_EQ(45u, layer->Illumination);

  // Without the block: 9.
  KXDisconnect();
  EXPECT_EQ(KX_NO_MEMORY, KXGetLEDIntensity(&aimer, &illumination));
  EXPECT_EQ(KX_NO_MEMORY, KXSetLEDIntensity(10, 10));
  EXPECT_EQ(KX_NO_MEMORY, KXSetScanMode(0));
  uint32_t mode = 0;
  EXPECT_EQ(KX_NO_MEMORY, KXGetScanMode(&mode));
  EXPECT_EQ(KX_SUCCESS, KXSetScanMode(5));  // changes nothing, needs nothing
}

TEST_F(ReaderOptions, ScanModePresetsFollowTheImagerKind) {
  // kit_holds_limits tells whether a preset writes the maximum exposure and gain for this kind.
  // Where it is false, the starting values must survive the preset.
  struct Case {
    uint32_t kind;
    bool kit_holds_limits;
  } cases[] = {{IMAGER_KIND_NONE, true}, {IMAGER_KIND_ICMEDIA, true}, {IMAGER_KIND_MT9V022, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    LayerView layer;
    ASSERT_TRUE(layer);
    ASSERT_EQ(KX_SUCCESS, KXConnect());
    // Written after connecting and before the first preset, so the calls below run under this
    // kind.
    layer->ImagerKind = c.kind;
    // A distinct starting record, so that what a preset leaves alone shows.
    ExposureSettings start = Exposure();
    start.values[KX_MAX_EXPOSURE] = 333;
    start.values[KX_MAX_GAIN] = 3;
    start.values[KX_FRAME_RATE] = 15;
    ASSERT_EQ(KX_SUCCESS, KXSetExposureSettings(&start));
    // The mode is worked out from the current settings. This record matches no preset, which reads
    // as 5.
    EXPECT_EQ(5u, ScanMode());

    ASSERT_EQ(KX_SUCCESS, KXSetScanMode(2));
    ExposureSettings now = Exposure();
    // With the limits held, mode 2 turns 333 into 200 and 3 into 2; otherwise both stay. The frame
    // rate goes from 15 to 30 in either case.
    EXPECT_EQ(c.kit_holds_limits ? 200u : 333u, now.values[KX_MAX_EXPOSURE]);
    EXPECT_EQ(c.kit_holds_limits ? 2u : 3u, now.values[KX_MAX_GAIN]);
    EXPECT_EQ(30u, now.values[KX_FRAME_RATE]);
    EXPECT_EQ(start.values[KX_GAIN], now.values[KX_GAIN]);
    EXPECT_EQ(50, Illumination());
    // Mode 2 is recognised even where the limits are still 333 and 3, so for that kind they take
    // no part in the comparison.
    EXPECT_EQ(2u, ScanMode());
    // The engine was told the same record.
    const auto engine = ce::scan::ReadScanEngineState(term.Root() / "run");
    ASSERT_TRUE(engine);
    // Comparing the whole array also catches a difference in values that are not checked by name
    // above.
    EXPECT_EQ(0, std::memcmp(engine->exposure.values, now.values, sizeof now.values));

    // The aimer is not compared; the illumination is.
    ASSERT_EQ(KX_SUCCESS, KXSetScanMode(0));
    EXPECT_EQ(0u, ScanMode());
    ASSERT_EQ(KX_SUCCESS, KXSetLEDIntensity(30, 100));
    EXPECT_EQ(0u, ScanMode());
    ASSERT_EQ(KX_SUCCESS, KXSetLEDIntensity(30, 70));
    EXPECT_EQ(5u, ScanMode());
    // Modes 0 and 1 differ only in the illumination.
    ASSERT_EQ(KX_SUCCESS, KXSetScanMode(1));
    EXPECT_EQ(1u, ScanMode());
    ASSERT_EQ(KX_SUCCESS, KXSetLEDIntensity(30, 100));
    EXPECT_EQ(0u, ScanMode());

    // Mode 5 is accepted and 6 refused, yet both must leave the exposure record and the
    // illumination of 100 as they were.
    const ExposureSettings before = Exposure();
    EXPECT_EQ(KX_SUCCESS, KXSetScanMode(5));
    EXPECT_EQ(KX_BAD_PARAMETER, KXSetScanMode(6));
    EXPECT_EQ(0, std::memcmp(before.values, Exposure().values, sizeof before.values));
    EXPECT_EQ(100, Illumination());
    // TearDown runs only once, after the whole loop, so each pass puts the record back itself for
    // the next kind.
    KXSetExposureSettings(&found_exposure_);
    KXDisconnect();
  }
}

TEST_F(ReaderOptions, KitOptionsRoundTripAndExposureModeOneIsRefused) {
  ASSERT_EQ(KX_SUCCESS, KXConnect());
  // The two refusals are distinct: 1 is answered as not supported, 3 as a bad parameter.
  EXPECT_EQ(KX_NOT_SUPPORTED, KXSetExposureMode(1));
  EXPECT_EQ(KX_SUCCESS, KXSetExposureMode(2));
  EXPECT_EQ(KX_SUCCESS, KXSetExposureMode(0));
  EXPECT_EQ(KX_BAD_PARAMETER, KXSetExposureMode(3));

  uint16_t weight = 0;
  ASSERT_EQ(KX_SUCCESS, KXSetPrintWeight(6));
  ASSERT_EQ(KX_SUCCESS, KXGetPrintWeight(1, &weight));
  EXPECT_EQ(6, weight);
  // Read from the engine's state, this shows that the weight went beyond the kit's own copy.
  EXPECT_EQ(6u, ce::scan::ReadScanEngineState(term.Root() / "run")->print_weight);

  // Four different values, so that exchanged edges would show when the window is read back.
  const CenteringWindow window{100, 200, 400, 300};
  ASSERT_EQ(KX_SUCCESS, KXSetDecodeCenteringWindow(1, &window));
  uint32_t enable = 0;
  CenteringWindow back{};
  ASSERT_EQ(KX_SUCCESS, KXGetDecodeCenteringWindow(1, &enable, &back));
  EXPECT_EQ(1u, enable);
  EXPECT_EQ(100u, back.Left);
  EXPECT_EQ(200u, back.Top);
  EXPECT_EQ(400u, back.Right);
  EXPECT_EQ(300u, back.Bottom);
  // Right and Bottom are the last pixel of the 640 by 480 picture, which leaves Left as the only
  // edge out of range.
  const CenteringWindow bad{320, 0, 639, 479};  // Left beyond 319
  EXPECT_EQ(KX_BAD_PARAMETER, KXSetDecodeCenteringWindow(1, &bad));

  uint16_t limit = 0;
  // 450 and 900 differ from each other and from the 600 and 700 set on connecting, so neither a
  // leftover nor a mix-up passes.
  ASSERT_EQ(KX_SUCCESS, KXSetSearchTimeLimit(450));
  ASSERT_EQ(KX_SUCCESS, KXSetDecodeAttemptLimit(900));
  ASSERT_EQ(KX_SUCCESS, KXGetSearchTimeLimit(&limit));
  EXPECT_EQ(450, limit);
  ASSERT_EQ(KX_SUCCESS, KXGetDecodeAttemptLimit(&limit));
  EXPECT_EQ(900, limit);

  const auto run = term.Root() / "run";
  ASSERT_EQ(KX_SUCCESS, KXAimerOn(1));
  ASSERT_EQ(KX_SUCCESS, KXLightsOn(1));
  // The state is read afresh for each check, to see what the calls just before it did.
  EXPECT_EQ(1u, ce::scan::ReadScanEngineState(run)->aimer);
  EXPECT_EQ(1u, ce::scan::ReadScanEngineState(run)->illumination);
  ASSERT_EQ(KX_SUCCESS, KXAimerOn(0));
  ASSERT_EQ(KX_SUCCESS, KXLightsOn(0));
  EXPECT_EQ(0u, ce::scan::ReadScanEngineState(run)->aimer);
  EXPECT_EQ(0u, ce::scan::ReadScanEngineState(run)->illumination);

  uint16_t a = 0, b = 0, c = 0;
  // The third value is fetched but not compared.
  ASSERT_EQ(KX_SUCCESS, KXGetImagerInfo(&a, &b, &c));
  EXPECT_EQ(640, a);
  EXPECT_EQ(480, b);
  uint32_t values[6] = {};
  EXPECT_EQ(KX_SUCCESS, KXGetSetupImager(1, values));

}

}  // namespace
}  // namespace kx::testing
