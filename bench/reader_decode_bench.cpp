// The code reader library's read (KXWaitForDecode in a running terminal: the
// imaging engine driver captures the frame, the decoder kit decodes it in
// its worker, the library converts and hands it over) against ZXing-C++
// called directly on the same frames, against the worker's own decoding
// called directly (ZXing-C++, and ZBar where it finds nothing), so that what
// the road costs beyond decoding shows, and ZBar on them for the read rate;
// the read through the imager hardware layer (the sensor clocks the frame
// out, DMA moves it into the bound buffer) against the read straight from
// the scene; and the frame rate of the layer's road.
//
// Every sample picture is put in front of the imager as an operator's scene;
// a read is given no time beyond its first frame, so that each side decodes
// each frame once. The sides run in interleaved passes (one pass of each in
// turn) and each figure is the median of its passes, so that a busy moment
// of the machine weighs on both sides alike.
//
//   build/bin/reader_decode_bench [PASSES]      (default 5)
#include <zbar.h>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ce/default_drivers.h"
#include "ce/device_host.h"
#include "ce/io_object.h"
#include "ce/picture.h"
#include "ce/scan_engine.h"
#include "ce/scene.h"
#include "ce/testing/sample_pictures.h"
#include "ce/testing/temp_terminal.h"
#include "ce/text.h"
#include "decode_exchange.h"
#include "decode_frame.h"
#include "kxdecodece.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
  std::filesystem::path picture;
  std::string expected;  // UTF-8, as the terminal sends it by default
  ce::GrayImage image;   // the frame the imager sees with this picture in front of it
};

// The text the terminal sends for a sample by default: Codabar without its
// start and stop characters, UPC-A as 12 digits.
std::string Expected(const std::filesystem::path& picture) {
  auto txt = picture;
  txt.replace_extension(".txt");
  std::FILE* f = std::fopen(txt.c_str(), "rb");
  std::string text;
  if (f) {
    char buf[8192];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  const std::string kind = picture.parent_path().filename().string();
  if (kind.rfind("codabar", 0) == 0 && text.size() > 2) return text.substr(1, text.size() - 2);
  if (kind.rfind("upca", 0) == 0 && text.size() == 13) return text.substr(1);
  return text;
}

// The sample pictures. One is left out: it makes ZXing-C++ 1.4 abort its
// process when called directly (the kit contains that in its worker).
std::vector<Frame> LoadFrames(const std::filesystem::path& samples) {
  std::vector<Frame> frames;
  if (!std::filesystem::exists(samples)) return frames;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(samples)) {
    const auto& p = entry.path();
    if (p.extension() != ".png" || (p.parent_path().filename() == "rss14-1" && p.filename() == "9.png")) continue;
    if (auto picture = ce::LoadPicture(p)) frames.push_back({p, Expected(p), ce::ComposeScene({*picture})});
  }
  std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.picture < b.picture; });
  return frames;
}

struct Pass {
  double ms_per_frame = 0;
  int read = 0;   // frames with a code
  int right = 0;  // frames with the right text
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One read of each frame through the library in the running terminal.
Pass KxPass(const std::vector<Frame>& frames, const std::filesystem::path& hardware) {
  Pass pass;
  std::vector<char16_t> message(KX_MESSAGE_BUFFER_CHARS);
  Clock::duration spent{};
  for (const Frame& f : frames) {
    std::string error;
    if (!ce::PutScene(hardware, {f.picture}, &error)) continue;
    char16_t code, aim, modifier;
    std::uint16_t length;
    // The driver loads a new scene on its first capture: not part of a read.
    KXWaitForDecode(0, message.data(), &code, &aim, &modifier, &length, nullptr);
    const auto start = Clock::now();
    const int result = KXWaitForDecode(0, message.data(), &code, &aim, &modifier, &length, nullptr);
    spent += Clock::now() - start;
    pass.read += result == KX_SUCCESS;
    pass.right += result == KX_SUCCESS && ce::Utf16ToUtf8(message.data()) == f.expected;
  }
  pass.ms_per_frame = std::chrono::duration<double, std::milli>(spent).count() / frames.size();
  return pass;
}

// ZXing-C++ as the kit's worker calls it for a single read: the formats the
// terminal reads by default (QR Code with Micro QR Code), the first symbol
// found.
Pass ZXingPass(const std::vector<Frame>& frames) {
  using ZXing::BarcodeFormat;
  ZXing::DecodeHints hints;
  hints.setFormats(BarcodeFormat::Aztec | BarcodeFormat::Codabar | BarcodeFormat::Code128 | BarcodeFormat::Code39 |
                   BarcodeFormat::Code93 | BarcodeFormat::DataMatrix | BarcodeFormat::EAN8 | BarcodeFormat::EAN13 |
                   BarcodeFormat::ITF | BarcodeFormat::MaxiCode | BarcodeFormat::PDF417 | BarcodeFormat::QRCode |
                   BarcodeFormat::MicroQRCode | BarcodeFormat::DataBar | BarcodeFormat::DataBarExpanded |
                   BarcodeFormat::UPCA | BarcodeFormat::UPCE);
  hints.setReturnCodabarStartEnd(true);
  hints.setMaxNumberOfSymbols(1);
  Pass pass;
  Clock::duration spent{};
  for (const Frame& f : frames) {
    const auto start = Clock::now();
    const ZXing::ImageView view(f.image.pixels.data(), f.image.width, f.image.height, ZXing::ImageFormat::Lum);
    const auto results = ZXing::ReadBarcodes(view, hints);
    spent += Clock::now() - start;
    pass.read += std::any_of(results.begin(), results.end(), [](const ZXing::Result& r) { return r.isValid(); });
  }
  pass.ms_per_frame = std::chrono::duration<double, std::milli>(spent).count() / frames.size();
  return pass;
}

// The decoding worker's work on each frame, called in this process: the
// same formats, the first symbol found, ZBar where ZXing-C++ finds nothing.
Pass WorkerDecodingPass(const std::vector<Frame>& frames) {
  using namespace ce::decoderkit;
  auto area = std::make_unique<ExchangeArea>();
  Pass pass;
  Clock::duration spent{};
  for (const Frame& f : frames) {
    const auto start = Clock::now();
    area->width = static_cast<std::uint32_t>(f.image.width);
    area->height = static_cast<std::uint32_t>(f.image.height);
    area->formats = kFmtAztec | kFmtCodabar | kFmtCode128 | kFmtCode39 | kFmtCode93 | kFmtDataMatrix | kFmtEan8 |
                    kFmtEan13 | kFmtItf | kFmtMaxiCode | kFmtPdf417 | kFmtQrCode | kFmtMicroQrCode | kFmtDataBar |
                    kFmtDataBarExpanded | kFmtUpcA | kFmtUpcE;
    area->options = kFirstSymbolOnly;
    std::memcpy(area->pixels, f.image.pixels.data(), f.image.pixels.size());
    pass.read += DecodeFrame(*area) > 0;
    spent += Clock::now() - start;
  }
  pass.ms_per_frame = std::chrono::duration<double, std::milli>(spent).count() / frames.size();
  return pass;
}

Pass ZBarPass(const std::vector<Frame>& frames) {
  zbar::ImageScanner scanner;
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
  Pass pass;
  Clock::duration spent{};
  for (const Frame& f : frames) {
    const auto start = Clock::now();
    zbar::Image image(f.image.width, f.image.height, "Y800", f.image.pixels.data(), f.image.pixels.size());
    pass.read += scanner.scan(image) > 0;
    spent += Clock::now() - start;
    image.set_data(nullptr, 0);
  }
  pass.ms_per_frame = std::chrono::duration<double, std::milli>(spent).count() / frames.size();
  return pass;
}

// Back-to-back frames of one read through SCN1: (frames a second).
double FrameRate(int frames) {
  auto dev = ce::OpenDevice(ce::scan::kDeviceName, 0, 0);
  if (!dev) return 0;
  ce::DWORD returned = 0;
  ce::scan::ScanFrameTicket ticket{};
  ce::scan::ScanCaptureRequest request{1, 0, 0};
  if (!dev->IoControl(ce::scan::IOCTL_SCN_CAPTURE, &request, sizeof request, &ticket, sizeof ticket, &returned))
    return 0;
  request.following = 1;
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i)
    if (!dev->IoControl(ce::scan::IOCTL_SCN_CAPTURE, &request, sizeof request, &ticket, sizeof ticket, &returned))
      return 0;
  return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

// The terminal with `sensor`, its device host started and the library connected.
bool UseSensor(ce::test::TempTerminal& term, const std::string& sensor) {
  std::string message;
  KXDisconnect();
  ce::StopDeviceHost(term.Root(), &message);
  term.SetConf("imager.sensor", sensor);
  if (!ce::StartDeviceHost(term.Root(), &message)) {
    std::fprintf(stderr, "reader_decode_bench: the device host did not start: %s\n", message.c_str());
    return false;
  }
  // Good-read LED and sound off: they are not part of decoding. The longest
  // messages the kit reads, as ZXing-C++ has no length limits.
  return KXConnect() == KX_SUCCESS && KXSetIndicator(0, 0) == KX_SUCCESS && KXSetupAztec(1, 3832) == KX_SUCCESS &&
         KXSetupDataMatrix(1, 3116) == KX_SUCCESS && KXSetupQR(1, 7089) == KX_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<Frame> frames = LoadFrames(ce::test::SamplePictures());
  if (frames.empty()) {
    std::fprintf(stderr, "reader_decode_bench: no sample pictures in %s\n", ce::test::SamplePictures().c_str());
    return 1;
  }
  ce::test::TempTerminal term;
  const auto hardware = term.Root() / "hardware";
  if (!ce::AddDefaultDriverEntries()) return 1;
  std::map<std::string, std::vector<Pass>> runs;
  double fps = 0;
  for (int p = 0; p < passes; ++p) {
    // Each side once per pass, in turn.
    if (!UseSensor(term, "mt9v022")) return 1;
    if (p == 0) fps = FrameRate(120);
    runs["KXWaitForDecode, MT9V022 layer"].push_back(KxPass(frames, hardware));
    runs["ZXing-C++ direct"].push_back(ZXingPass(frames));
    runs["worker's decoding direct"].push_back(WorkerDecodingPass(frames));
    if (!UseSensor(term, "none")) return 1;
    runs["KXWaitForDecode, direct from the scene"].push_back(KxPass(frames, hardware));
    runs["ZBar direct"].push_back(ZBarPass(frames));
  }
  KXDisconnect();
  std::string message;
  ce::StopDeviceHost(term.Root(), &message);

  std::map<std::string, double> median;
  std::printf("frames: %zu, passes: %d (medians)\n", frames.size(), passes);
  for (const auto& [name, list] : runs) {
    std::vector<double> ms;
    for (const Pass& r : list) ms.push_back(r.ms_per_frame);
    median[name] = Median(ms);
    std::printf("%-40s %8.2f ms per frame, codes read %d, right text %d\n", name.c_str(), median[name],
                list.back().read, list.back().right);
  }
  const auto& kx = runs["KXWaitForDecode, MT9V022 layer"].back();
  std::printf("KXWaitForDecode / ZXing-C++ time per frame: %.2f from the scene, %.2f through the layer "
              "(aim: at most 1.25)\n",
              median["KXWaitForDecode, direct from the scene"] / median["ZXing-C++ direct"],
              median["KXWaitForDecode, MT9V022 layer"] / median["ZXing-C++ direct"]);
  std::printf("KXWaitForDecode / worker's decoding direct: %.2f from the scene (the road beyond decoding: "
              "%.2f ms per frame)\n",
              median["KXWaitForDecode, direct from the scene"] / median["worker's decoding direct"],
              median["KXWaitForDecode, direct from the scene"] - median["worker's decoding direct"]);
  std::printf("KXWaitForDecode right text: %.1f%% of the frames (aim: at least 85%%)\n",
              100.0 * kx.right / frames.size());
  std::printf("read through the layer / read from the scene: %.2f (the sensor: a frame every 16.7 ms; a capture "
              "lands in the frame after the vsync that armed it)\n",
              median["KXWaitForDecode, MT9V022 layer"] / median["KXWaitForDecode, direct from the scene"]);
  std::printf("frames through the MT9V022 layer: %.1f a second (the sensor: 60)\n", fps);
  return 0;
}
