// Image capture, streaming and the intelligent image through the library in
// a running terminal, with pictures in front of the imager; a captured frame
// saved as a file and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "ce/picture.h"
#include "ce/scan_engine.h"
#include "kxdecodece.h"
#include "running_reader.h"

namespace kx::testing {
namespace {

// Brightness rises by one per row and by one every three columns, wrapping at 251: (6, 250) gives
// (2 + 250) % 251 = 1. A shifted, flipped or wrongly subsampled frame therefore differs from the
// scene.
ce::GrayImage Ramp() {
  ce::GrayImage p(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) p.Row(y)[x] = static_cast<std::uint8_t>((x / 3 + y) % 251);
  return p;
}

class ReaderCapture : public RunningReaderTest {};

TEST_F(ReaderCapture, CapturedFramesAreWhatTheImagerSeesAndSaveAsFiles) {
  const ce::GrayImage scene = Ramp();
  Show({scene});
  std::vector<uint8_t> buffer(640 * 480);
  uint32_t size = 0;
  // The same call succeeds further down, so the refusal here comes from the missing connection and
  // not from the arguments.
  EXPECT_EQ(KX_NOT_CONNECTED, KXGetImage(buffer.data(), &size, 0, 0, 640, 480, 1, 8, 1, 0, 5, 1, 0, 0));
  ASSERT_EQ(KX_SUCCESS, KXConnect());
  ASSERT_EQ(KX_SUCCESS, KXAcquireImage(1));

  // As the demonstration program asks: the whole frame, then at half size.
  ASSERT_EQ(KX_SUCCESS, KXGetImage(buffer.data(), &size, 0, 0, 640, 480, 1, 8, 1, 0, 5, 1, 0, 0));
  ASSERT_EQ(307200u, size);
  // One byte per pixel, 640 x 480 = 307200, and the frame must match exactly because nothing is
  // scaled.
  EXPECT_EQ(scene.pixels, buffer);
  ASSERT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\FlashDisk\\Images\\frame.bmp", buffer.data(), size, 640, 480, 0));
  std::ifstream in(term.Files() / "FlashDisk" / "Images" / "frame.bmp", std::ios::binary);
  const std::vector<uint8_t> bmp{std::istreambuf_iterator<char>(in), {}};
  // The file is read from the host's side and decoded apart from the library; format 0 loses
  // nothing, so the pixels must be identical.
  auto back = ce::DecodeBmp(bmp, nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(scene.pixels, back->pixels);

  // Step 2 gives 320 x 240 = 76800 bytes at the front of the same buffer, which is why size is
  // checked and not the buffer's length.
  ASSERT_EQ(KX_SUCCESS, KXGetImage(buffer.data(), &size, 0, 0, 640, 480, 2, 8, 1, 0, 5, 1, 0, 0));
  EXPECT_EQ(76800u, size);
  // Index 321 is row 1, column 1 of a 320-wide image, taken from scene pixel (2, 2) with value 2;
  // an unscaled copy would not match there.
  EXPECT_EQ(scene.At(2, 2), buffer[321]);
  uint16_t w = 0, h = 0;
  uint32_t bytes = 0;
  // The answer describes the halved capture just made, so no other capture may come between the
  // two calls.
  ASSERT_EQ(KX_SUCCESS, KXGetLastImageSize(&w, &h, &bytes));
  EXPECT_EQ(320, w);
  EXPECT_EQ(240, h);
  EXPECT_EQ(76800u, bytes);
  // One column more than the 640 the frame has.
  EXPECT_EQ(KX_BAD_REGION, KXGetImage(buffer.data(), &size, 0, 0, 641, 480, 1, 8, 1, 0, 5, 1, 0, 0));
}

TEST_F(ReaderCapture, StreamDeliversSubsampledFramesUntilStopped) {
  const ce::GrayImage scene = Ramp();
  Show({scene});
  ASSERT_EQ(KX_SUCCESS, KXConnect());
  uint32_t region[4] = {0, 0, 640, 480};
  // Step 4 turns 640 x 480 into 160 x 120, which is the 19200 bytes expected of each frame.
  ASSERT_EQ(KX_SUCCESS, KXImageStreamInit(4, region, 0));
  ASSERT_EQ(KX_SUCCESS, KXImageStreamStart());
  const auto run = term.Root() / "run";
  // The engine's own state is looked at here, so the test sees the stream start and stop
  // independently of the library's return codes.
  EXPECT_EQ(1u, ce::scan::ReadScanEngineState(run)->streaming);
  std::vector<uint8_t> frame(160 * 120);
  for (int i = 0; i < 3; ++i) {
    uint32_t size = 0;
    ASSERT_EQ(KX_SUCCESS, KXImageStreamRead(frame.data(), &size));
    ASSERT_EQ(19200u, size);
    // Row 1, column 1 of a 160-wide frame comes from scene pixel (4, 4), whose value is 1 + 4 = 5.
    EXPECT_EQ(scene.At(4, 4), frame[161]);
  }
  ASSERT_EQ(KX_SUCCESS, KXImageStreamStop());
  EXPECT_EQ(0u, ce::scan::ReadScanEngineState(run)->streaming);
  uint32_t size = 0;
  EXPECT_NE(KX_SUCCESS, KXImageStreamRead(frame.data(), &size));
}

TEST_F(ReaderCapture, IntelligentImageAroundTheCodeJustRead) {
  Show({Drawn("Code128", "ORVIK-IMAGE")});
  ASSERT_EQ(KX_SUCCESS, KXConnect());
  // The transfer is placed around the code just read, so a successful read has to come first.
  const Reading r = Read();
  ASSERT_EQ(KX_SUCCESS, r.result);
  EXPECT_EQ(u"ORVIK-IMAGE", r.message);
  // What the demonstration program asks for: 80 x 80 units at 4 pixels each.
  const IntellImageParams params{{30, 33, 63, 80, 80, 4, 1, 0xFFFFFFFFu}};
  ASSERT_EQ(KX_SUCCESS, KXStartIntellImgXfer(&params));
  // 80 units at 4 pixels make 320 a side, and 320 x 320 is 102400 bytes, so the buffer fits
  // exactly.
  std::vector<uint8_t> image(102400);
  uint32_t size = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetImageData(static_cast<uint32_t>(image.size()), image.data(), &size));
  EXPECT_EQ(102400u, size);
  EXPECT_EQ(KX_SUCCESS, KXMakeImageFile(u"\\sig.jpg", image.data(), size, 320, 320, 2));
  // At 8 pixels per unit each side doubles to 640, four times the bytes of the accepted request.
  const IntellImageParams too_large{{30, 33, 63, 80, 80, 8, 1, 0}};  // 409600 bytes
  EXPECT_EQ(KX_INTELL_IMAGE_TOO_LARGE, KXStartIntellImgXfer(&too_large));
}

}  // namespace
}  // namespace kx::testing
