// The code reader library's read (KXWaitForDecode in a running terminal: the
// imaging engine driver captures the frame, the decoder kit decodes it in its
// worker, the library converts and hands it over) against ZXing-C++ called
// directly on the same frames, and ZBar on them for the read rate. Every
// sample picture is put in front of the imager as an operator's scene; the
// read is given no time beyond its first frame, so that each side decodes
// each frame once. Prints the time per frame of each, the codes each read,
// and the ratio of the library's time to ZXing's (aim: at most 1.25, with at
// least as many codes read).
//
//   build/bin/reader_decode_bench [benchmark options]
#include <benchmark/benchmark.h>
#include <zbar.h>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ce/default_drivers.h"
#include "ce/device_host.h"
#include "ce/picture.h"
#include "ce/scene.h"
#include "ce/testing/temp_terminal.h"
#include "kxdecodece.h"
#include "ratio_reporter.h"

namespace {

struct Frame {
  std::filesystem::path picture;
  ce::GrayImage image;  // the frame the imager sees with this picture in front of it
};

std::vector<Frame> g_frames;
std::filesystem::path g_hardware;
std::map<std::string, int> g_codes;  // codes read in one pass, by benchmark

// The sample pictures of the symbologies the terminal reads by default. One
// picture is left out: it makes ZXing-C++ 1.4 abort its process when called
// directly (the kit contains that in its worker).
std::vector<Frame> LoadFrames(const std::filesystem::path& samples) {
  std::vector<Frame> frames;
  if (!std::filesystem::exists(samples)) return frames;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(samples)) {
    const auto& p = entry.path();
    if (p.extension() != ".png" || (p.parent_path().filename() == "rss14-1" && p.filename() == "9.png")) continue;
    auto picture = ce::LoadPicture(p);
    if (picture) frames.push_back({p, ce::ComposeScene({*picture})});
  }
  std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.picture < b.picture; });
  return frames;
}

void BM_KXWaitForDecode(benchmark::State& state) {
  std::vector<char16_t> message(KX_MESSAGE_BUFFER_CHARS);
  for (auto _ : state) {
    std::chrono::nanoseconds spent{0};
    int codes = 0;
    for (const Frame& f : g_frames) {
      std::string error;
      if (!ce::PutScene(g_hardware, {f.picture}, &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      char16_t code, aim, modifier;
      std::uint16_t length;
      // The driver loads a new scene on its first capture: not part of a read.
      KXWaitForDecode(0, message.data(), &code, &aim, &modifier, &length, nullptr);
      const auto start = std::chrono::steady_clock::now();
      const int result = KXWaitForDecode(0, message.data(), &code, &aim, &modifier, &length, nullptr);
      spent += std::chrono::steady_clock::now() - start;
      codes += result == KX_SUCCESS;
    }
    state.SetIterationTime(std::chrono::duration<double>(spent).count() / g_frames.size());
    g_codes["BM_KXWaitForDecode"] = codes;
  }
}
BENCHMARK(BM_KXWaitForDecode)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ZXing-C++ as the kit's worker calls it for a single read: the formats the
// terminal reads by default, the first symbol found.
void BM_ZXingDirect(benchmark::State& state) {
  using ZXing::BarcodeFormat;
  ZXing::DecodeHints hints;
  hints.setFormats(BarcodeFormat::Aztec | BarcodeFormat::Codabar | BarcodeFormat::Code128 | BarcodeFormat::Code39 |
                   BarcodeFormat::Code93 | BarcodeFormat::DataMatrix | BarcodeFormat::EAN8 | BarcodeFormat::EAN13 |
                   BarcodeFormat::ITF | BarcodeFormat::MaxiCode | BarcodeFormat::PDF417 | BarcodeFormat::QRCode |
                   BarcodeFormat::DataBar | BarcodeFormat::DataBarExpanded | BarcodeFormat::UPCA |
                   BarcodeFormat::UPCE);
  hints.setReturnCodabarStartEnd(true);
  hints.setMaxNumberOfSymbols(1);
  for (auto _ : state) {
    std::chrono::nanoseconds spent{0};
    int codes = 0;
    for (const Frame& f : g_frames) {
      const auto start = std::chrono::steady_clock::now();
      const ZXing::ImageView view(f.image.pixels.data(), f.image.width, f.image.height, ZXing::ImageFormat::Lum);
      const auto results = ZXing::ReadBarcodes(view, hints);
      spent += std::chrono::steady_clock::now() - start;
      codes += std::any_of(results.begin(), results.end(), [](const ZXing::Result& r) { return r.isValid(); });
    }
    state.SetIterationTime(std::chrono::duration<double>(spent).count() / g_frames.size());
    g_codes["BM_ZXingDirect"] = codes;
  }
}
BENCHMARK(BM_ZXingDirect)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ZBar(benchmark::State& state) {
  zbar::ImageScanner scanner;
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
  for (auto _ : state) {
    std::chrono::nanoseconds spent{0};
    int codes = 0;
    for (const Frame& f : g_frames) {
      const auto start = std::chrono::steady_clock::now();
      zbar::Image image(f.image.width, f.image.height, "Y800", f.image.pixels.data(), f.image.pixels.size());
      codes += scanner.scan(image) > 0;
      spent += std::chrono::steady_clock::now() - start;
      image.set_data(nullptr, 0);
    }
    state.SetIterationTime(std::chrono::duration<double>(spent).count() / g_frames.size());
    g_codes["BM_ZBar"] = codes;
  }
}
BENCHMARK(BM_ZBar)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_frames = LoadFrames(ORVIK_SAMPLES);
  if (g_frames.empty()) {
    std::fprintf(stderr, "reader_decode_bench: no sample pictures in %s\n", ORVIK_SAMPLES);
    return 1;
  }
  int rc = 0;
  ce::test::TempTerminal term;
  g_hardware = term.Root() / "hardware";
  std::string message;
  if (!ce::AddDefaultDriverEntries() || !ce::StartDeviceHost(term.Root(), &message)) {
    std::fprintf(stderr, "reader_decode_bench: the device host did not start: %s\n", message.c_str());
    return 1;
  }
  // Good-read LED and sound off: they are not part of decoding. The longest
  // messages the kit reads, as ZXing-C++ has no length limits (by default the
  // terminal refuses a DataMatrix sample of 1865 characters).
  if (KXConnect() != KX_SUCCESS || KXSetIndicator(0, 0) != KX_SUCCESS || KXSetupAztec(1, 3832) != KX_SUCCESS ||
      KXSetupDataMatrix(1, 3116) != KX_SUCCESS || KXSetupQR(1, 7089) != KX_SUCCESS) {
    std::fprintf(stderr, "reader_decode_bench: the library does not connect\n");
    rc = 1;
  } else {
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double kx = reporter.TimeOf("BM_KXWaitForDecode");
    const double zxing = reporter.TimeOf("BM_ZXingDirect");
    std::printf("frames: %zu\n", g_frames.size());
    for (const auto& [name, codes] : g_codes) std::printf("codes read by %s: %d\n", name.c_str(), codes);
    if (kx > 0 && zxing > 0)
      std::printf("KXWaitForDecode / ZXing-C++ time per frame: %.2f (aim: at most 1.25)\n", kx / zxing);
    KXDisconnect();
  }
  ce::StopDeviceHost(term.Root(), &message);
  benchmark::Shutdown();
  return rc;
}
