/*
 * Runs the reader library against a simulated terminal that is worked through the termsim tool.
 * SetUp creates and starts the terminal in a temporary directory, the Show functions put picture
 * files in its scene, and Read then decodes what is in view through the library. Device requests
 * are fetched and cleared by control codes, so a test clears them before the action it wants to
 * observe. TearDown resets process-wide library settings that would otherwise reach the next test.
 */
#include "running_reader.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ce/file.h"
#include "ce/picture.h"
#include "ce/process.h"
#include "ce/standin_devices.h"
#include "ce/terminal.h"
#include "ce/testing/device_control.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/sample_pictures.h"
#include "ce/text.h"

namespace kx::testing {

// Both output streams are joined so that a failure message carries whatever the tool said. A null
// status means the caller does not want it.
std::string Termsim(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv{"termsim"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = ce::test::RunTool(argv);
  if (status) *status = r.status;
  return r.out + r.err;
}

ce::GrayImage Drawn(const std::string& format, const std::string& text) {
  const ZXing::BarcodeFormat f = ZXing::BarcodeFormatFromString(format);
  // A format not listed here is drawn as bars, from the first matrix row alone.
  const bool two_d = f == ZXing::BarcodeFormat::QRCode || f == ZXing::BarcodeFormat::DataMatrix ||
                     f == ZXing::BarcodeFormat::Aztec || f == ZXing::BarcodeFormat::PDF417;
  ZXing::MultiFormatWriter writer(f);
  writer.setMargin(two_d ? 4 : 10);
  if (f == ZXing::BarcodeFormat::QRCode) writer.setEncoding(ZXing::CharacterSet::Shift_JIS);
  // Asking for the smallest size gives one bit a module, which the scaling below relies on.
  const ZXing::BitMatrix bits = writer.encode(text, two_d ? 0 : 1, two_d ? 0 : 1);
  // Two pixels a module, 1-D codes 60 pixels high, on white all round.
  const int scale = 2;
  const int border = 12;
  const int height = two_d ? bits.height() * scale : 60;
  // A matrix 29 bits wide gives 29 * 2 + 2 * 12 = 82 pixels.
  ce::GrayImage image(bits.width() * scale + 2 * border, height + 2 * border, 255);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < bits.width() * scale; ++x)
      if (bits.get(x / scale, two_d ? y / scale : 0))
        image.pixels[static_cast<std::size_t>(y + border) * image.width + x + border] = 0;
  return image;
}

std::filesystem::path Samples() { return ce::test::SamplePictures(); }

std::string SampleText(const std::string& picture) { return ce::test::SampleText(Samples() / picture); }

Reading Read(uint32_t time_limit, KXKeepGoingFn keep_going) {
  Reading r;
  std::u16string message(KX_MESSAGE_BUFFER_CHARS, u'\0');
  r.result = KXWaitForDecode(time_limit, message.data(), &r.code, &r.aim, &r.modifier, &r.length, keep_going);
  // A multi-code read that runs out of time still hands over the codes it found, so KX_NO_DECODE
  // keeps its message too. c_str() cuts the buffer at the terminator.
  if (r.result == KX_SUCCESS || r.result == KX_NO_DECODE) r.message = message.c_str();
  return r;
}

std::u16string U16(const std::string& utf8) { return ce::Utf8ToUtf16(utf8); }

void RunningReaderTest::SetUp() {
  int rc = 0;
  std::string out = Termsim({"init", dir}, &rc);
  ASSERT_EQ(rc, 0) << out;
  out = Termsim({"start", dir}, &rc);
  ASSERT_EQ(rc, 0) << out;
}

void RunningReaderTest::TearDown() {
  KXDisconnect();
  KXSetIndicator(1, 1);
  KXSetDecodeMode(0, 1, 0);
  int all[KX_MASK_ELEMENTS] = {};
  for (int i = 0; i < 34; ++i) all[i] = 1;
  KXDefaultSymbology(all);
  Termsim({"stop", dir});
}

void RunningReaderTest::Show(const std::vector<ce::GrayImage>& pictures) {
  if (pictures.empty()) return ShowNothing();
  std::vector<std::string> args{"scene", dir};
  for (const ce::GrayImage& picture : pictures) {
    // The running number gives each picture its own file, so a later scene does not overwrite an
    // earlier one.
    const auto file = term.Root() / ("picture" + std::to_string(pictures_++) + ".pgm");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // termsim opens it.
    std::ofstream(file, std::ios::binary) << ce::EncodePgm(picture);
    args.push_back(file.string());
  }
  int rc = 0;
  const std::string out = Termsim(args, &rc);
  // An exception ends the test body, whereas a fatal assertion would only return from this helper.
  if (rc != 0) throw std::runtime_error("termsim scene: " + out);
}

void RunningReaderTest::ShowSample(const std::string& picture) {
  int rc = 0;
  const std::string out = Termsim({"scene", dir, (Samples() / picture).string()}, &rc);
  if (rc != 0) throw std::runtime_error("termsim scene: " + out);
}

void RunningReaderTest::ShowNothing() { Termsim({"scene", dir, "none"}); }

std::string RunningReaderTest::Requests(const char16_t* device) {
  return ce::test::DeviceControl(device, ce::STANDIN_CODE_REQUESTS);
}

void RunningReaderTest::ClearRequests(const char16_t* device) {
  ce::test::DeviceControl(device, ce::STANDIN_CODE_CLEAR_REQUESTS);
}

std::unique_ptr<ce::test::RunningTool> RunningReaderTest::Spawn(const std::vector<std::string>& argv) {
  return std::make_unique<ce::test::RunningTool>(argv, ce::test::InTerminal(term.Root()));
}

}  // namespace kx::testing
