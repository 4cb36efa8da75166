// Images through the kit: capture, the stream, the intelligent image, and
// what the engine records.
#include <gtest/gtest.h>
#include <zint.h>

#include "barcode_pictures.h"
#include "ce/scan_engine.h"
#include "ce/scene.h"
#include "kit_exports.h"

namespace {

using namespace ce::decoderkit;
using namespace ce::decoderkit::testing;

// Drives the kit's image calls against a simulated imager and compares the returned bytes with the
// picture shown, or the settings with the state the engine records under the terminal's run
// directory. Ramp supplies a picture of the imager's own size, so captured pixels can be compared
// one for one. The stream needs init before start and start before read, and the intelligent image
// needs a successful read first; the tests try the wrong order as well as the right one.
ce::GrayImage Ramp() {
  ce::GrayImage p(640, 480);
  // Pixel (x, y) holds (x / 3 + y) % 251, so (2, 2) is 2 and (100, 50) is 33 + 50 = 83; a shifted
  // row or a wrong crop changes the values.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) p.Row(y)[x] = static_cast<std::uint8_t>((x / 3 + y) % 251);
  return p;
}

TEST(KitImages, CaptureWholeAndSubsampled) {
  ConnectedKit kit;
  const ce::GrayImage scene = Ramp();
  kit.Show({scene});
  std::vector<u8> buffer(640 * 480);
  u32 size = 0;
  ASSERT_EQ(KitGetImage(buffer.data(), &size, 0, 0, 640, 480, 1, 8, 1, 0, 5, 1, 0, 0), 0);
  EXPECT_EQ(size, 307200u);
  EXPECT_EQ(buffer, scene.pixels);
  ASSERT_EQ(KitGetImage(buffer.data(), &size, 0, 0, 640, 480, 2, 8, 1, 0, 5, 1, 0, 0), 0);
  EXPECT_EQ(size, 76800u);
  EXPECT_EQ(buffer[321], scene.At(2, 2));  // row 1, column 1 of the half-size image
  u16 w = 0, h = 0;
  u32 bytes = 0;
  ASSERT_EQ(KitGetLastImageSize(&w, &h, &bytes), 0);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_EQ(bytes, 76800u);
  // Right and bottom are exclusive: 300 - 100 by 150 - 50 gives 200 x 100 bytes, starting with
  // scene pixel (100, 50).
  ASSERT_EQ(KitGetImage(buffer.data(), &size, 100, 50, 300, 150, 1, 8, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(size, 200u * 100u);
  EXPECT_EQ(buffer[0], scene.At(100, 50));

  // Each row spoils one thing: an edge at 641 or 481 leaves the 640 x 480 frame, left 10 with
  // right 10 is empty, subsample 0 and 9 are refused, and 1 bit has its own result.
  const struct {
    u32 left, top;
    u16 right, bottom, subsample, bits;
    int result;
  } bad[] = {
      {0, 0, 641, 480, 1, 8, kResultBadRegion}, {10, 0, 10, 480, 1, 8, kResultBadRegion},
      {0, 0, 640, 481, 1, 8, kResultBadRegion}, {0, 0, 640, 480, 0, 8, kResultBadParameter},
      {0, 0, 640, 480, 9, 8, kResultBadParameter}, {0, 0, 640, 480, 1, 1, kResultNotSupported},
  };
  for (const auto& b : bad)
    EXPECT_EQ(KitGetImage(buffer.data(), &size, b.left, b.top, b.right, b.bottom, b.subsample, b.bits, 1, 0, 5, 1,
                          0, 0),
              b.result);
  EXPECT_EQ(KitAcquireImage(2), kResultBadParameter);
  EXPECT_EQ(KitAcquireImage(1), 0);
  u16 a = 0, b = 0, c = 0;
  ASSERT_EQ(KitGetImagerInfo(&a, &b, &c), 0);
  EXPECT_EQ(a, 640);
  EXPECT_EQ(b, 480);
  EXPECT_EQ(c, 8);
}

TEST(KitImages, StreamIsSubsampledAndRecorded) {
  ConnectedKit kit;
  kit.Show({Ramp()});
  // One frame at subsample 4 is 640 / 4 by 480 / 4, so 160 x 120 = 19200 bytes.
  std::vector<u8> frame(19200);
  u32 size = 0;
  EXPECT_EQ(KitImageStreamRead(frame.data(), &size), kResultNotSupported);  // not started
  EXPECT_EQ(KitImageStreamStart(), kResultNotSupported);                    // not prepared
  const KitImageRegion region{0, 0, 640, 480};
  ASSERT_EQ(KitImageStreamInit(4, &region, 0), 0);
  ASSERT_EQ(KitImageStreamStart(), 0);
  EXPECT_EQ(ce::scan::ReadScanEngineState(kit.Terminal().Root() / "run")->streaming, 1u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(KitImageStreamRead(frame.data(), &size), 0);
    EXPECT_EQ(size, 19200u);
  }
  // Index 161 is row 1, column 1 of the 160-wide frame, taken from source pixel (4, 4).
  EXPECT_EQ(frame[160 + 1], Ramp().At(4, 4));
  ASSERT_EQ(KitImageStreamStop(), 0);
  EXPECT_EQ(ce::scan::ReadScanEngineState(kit.Terminal().Root() / "run")->streaming, 0u);
  EXPECT_EQ(KitImageStreamRead(frame.data(), &size), kResultNotSupported);
  const KitImageRegion outside{0, 0, 700, 480};
  EXPECT_EQ(KitImageStreamInit(4, &outside, 0), kResultBadRegion);
  EXPECT_EQ(KitImageStreamInit(0, &region, 0), kResultBadParameter);
}

TEST(KitImages, IntelligentImageAroundTheLastSymbol) {
  ConnectedKit kit;
  // The two 80s are the sides and the 4 after them the pixels for each unit, so the image is 320
  // pixels each way.
  const KitIntellImageParams demo{30, 33, 63, 80, 80, 4, 1, 0xFFFFFFFF};
  EXPECT_EQ(KitStartIntellImgXfer(&demo), kResultIntellImage);  // nothing decoded yet
  std::vector<u8> image(102400);
  u32 size = 0;
  EXPECT_EQ(KitGetImageData(102400, image.data(), &size), kResultNoImage);

  kit.Show({Barcode(BARCODE_CODE128, "SIGNATURE")});
  // The image is placed relative to the last decoded symbol, so this read is what turns the
  // refused start into an accepted one.
  ASSERT_EQ(ReadOnce().result, 0);
  ASSERT_EQ(KitStartIntellImgXfer(&demo), 0);
  ASSERT_EQ(KitGetImageData(102400, image.data(), &size), 0);
  EXPECT_EQ(size, 102400u);  // 320 x 320
  EXPECT_EQ(KitGetImageData(1000, image.data(), &size), kResultBadParameter);
  EXPECT_EQ(size, 102400u);

  // Centred on the symbol itself: its bars show in the middle of the image.
  const KitIntellImageParams on_symbol{10, 0, 0, 10, 10, 8, 1, 0};
  ASSERT_EQ(KitStartIntellImgXfer(&on_symbol), 0);
  ASSERT_EQ(KitGetImageData(102400, image.data(), &size), 0);
  EXPECT_EQ(size, 80u * 80u);
  // Counts nearly black pixels; more than 300 among 6400 means the cut-out landed on bars and not
  // on blank background.
  int dark = 0;
  for (u32 i = 0; i < size; ++i) dark += image[i] < 64;
  EXPECT_GT(dark, 300);

  const KitIntellImageParams large{30, 0, 0, 200, 200, 4, 1, 0};  // 640000 bytes
  EXPECT_EQ(KitStartIntellImgXfer(&large), kResultIntellImageTooLarge);
  // Only 10 x 10 pixels, so the refusal comes from the offset of 100000 and not from the size.
  const KitIntellImageParams far_away{10, 100000, 0, 10, 10, 1, 1, 0};
  EXPECT_EQ(KitStartIntellImgXfer(&far_away), kResultBadRegion);
  const KitIntellImageParams other_format{10, 0, 0, 10, 10, 1, 2, 0};
  EXPECT_EQ(KitStartIntellImgXfer(&other_format), kResultIntellImage);
}

TEST(KitImages, LightsAimerExposureAndPrintWeightReachTheEngine) {
  ConnectedKit kit;
  const auto run = kit.Terminal().Root() / "run";
  ASSERT_EQ(KitLightsOn(1), 0);
  ASSERT_EQ(KitAimerOn(1), 0);
  // The state is a snapshot, so it has to be read again after each change.
  auto state = ce::scan::ReadScanEngineState(run);
  EXPECT_EQ(state->illumination, 1u);
  EXPECT_EQ(state->aimer, 1u);
  ASSERT_EQ(KitLightsOn(0), 0);
  EXPECT_EQ(ce::scan::ReadScanEngineState(run)->illumination, 0u);

  // A read shows the aimer and leaves it as the caller had it.
  kit.Show({Barcode(BARCODE_CODE128, "AIM")});
  ASSERT_EQ(ReadOnce().result, 0);
  EXPECT_EQ(ce::scan::ReadScanEngineState(run)->aimer, 1u);
  ASSERT_EQ(KitAimerOn(0), 0);
  ASSERT_EQ(ReadOnce().result, 0);
  EXPECT_EQ(ce::scan::ReadScanEngineState(run)->aimer, 0u);
  // Switched on again so that the disconnect at the end has an aimer to switch off.
  ASSERT_EQ(KitAimerOn(1), 0);

  ASSERT_EQ(KitSetPrintWeight(1, 6), 0);
  KitExposureSettings e{};
  // Read first, then changed in one place, so the other exposure values go back as they were.
  ASSERT_EQ(KitGetExposureSettings(&e), 0);
  e.values[kExposureMaxExposure] = 400;
  ASSERT_EQ(KitSetExposureSettings(&e), 0);
  ASSERT_EQ(KitSetExposureMode(2), 0);
  state = ce::scan::ReadScanEngineState(run);
  EXPECT_EQ(state->print_weight, 6u);
  EXPECT_EQ(state->exposure.mode, 2u);
  EXPECT_EQ(state->exposure.values[kExposureMaxExposure], 400u);
  u32 values[6];
  ASSERT_EQ(KitGetSetupImager(1, values), 0);
  EXPECT_EQ(values[4], 2u);
  EXPECT_EQ(values[5], 6u);

  // Disconnecting switches everything off.
  ASSERT_EQ(KitDisconnect(), 0);
  state = ce::scan::ReadScanEngineState(run);
  EXPECT_EQ(state->aimer, 0u);
  EXPECT_EQ(state->opened, 0u);
  EXPECT_EQ(KitGetSetupImager(1, values), kResultNotConnected);
}

}  // namespace
