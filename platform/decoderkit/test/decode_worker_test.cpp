// The decoding worker: real pictures, and a picture that takes the decoder
// down without taking the kit with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "barcode_pictures.h"
#include "ce/picture.h"
#include "ce/scene.h"
#include "ce/terminal.h"
#include "decode_worker.h"

namespace {

using namespace ce::decoderkit;
using ce::decoderkit::testing::Samples;

// Puts pictures through the worker process and checks three ends of a decode: symbols found, the
// process lost, and no program to start. One worker object serves the whole first test, so the
// order of its calls matters: the crash has to follow a good decode, and the decode after it has
// to come from another process. A picture that fails to load is reported and replaced by a single
// pixel, so the test still reaches its own checks.
ce::GrayImage Frame(const std::filesystem::path& picture) {
  auto image = ce::LoadPicture(picture);
  EXPECT_TRUE(image) << picture;
  return ce::ComposeScene({image ? *image : ce::GrayImage(1, 1)});
}

TEST(DecodeWorker, DecodesAndSurvivesAPictureThatKillsTheDecoder) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  DecodeWorker worker(ce::ProgramDir() / "oemDecodeWorker");
  std::vector<DecodedSymbol> symbols;

  ASSERT_EQ(worker.Decode(Frame(Samples() / "qrcode-2/26.png"), kFmtQrCode, 0, 10000, &symbols),
            DecodeWorker::Outcome::kDone);
  ASSERT_EQ(symbols.size(), 1u);
  std::stringstream expected;
  expected << std::ifstream(Samples() / "qrcode-2/26.txt", std::ios::binary).rdbuf();
  EXPECT_EQ(symbols[0].text, expected.str());
  EXPECT_EQ(symbols[0].symbology, "]Q1");
  EXPECT_EQ(symbols[0].format, kFmtQrCode);
  // Kept to compare after the crash: a different id then shows that another process serves the
  // same worker object.
  const pid_t first = worker.Pid();

  // This DataBar picture makes the decoder abort the process it runs in.
  EXPECT_EQ(worker.Decode(Frame(Samples() / "rss14-1/9.png"), kFmtDataBar, 0, 10000, &symbols),
            DecodeWorker::Outcome::kCrashed);
  // The vector still held the QR Code text from the first call, so this also shows that a crash
  // clears earlier results.
  EXPECT_TRUE(symbols.empty());
  EXPECT_EQ(worker.Failures(), 1);

  // A new worker takes over for the next frame.
  ASSERT_EQ(worker.Decode(Frame(Samples() / "code128-1/2.png"), kFmtCode128, 0, 10000, &symbols),
            DecodeWorker::Outcome::kDone);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0].text, "Code 128");
  EXPECT_NE(worker.Pid(), first);

  // Nothing asked for, nothing found; a missing program is reported.
  EXPECT_EQ(worker.Decode(ce::GrayImage(640, 480, 255), kFmtQrCode, 0, 10000, &symbols),
            DecodeWorker::Outcome::kDone);
  EXPECT_TRUE(symbols.empty());
  DecodeWorker missing("/nonexistent/oemDecodeWorker");
  EXPECT_EQ(missing.Decode(ce::GrayImage(640, 480, 255), kFmtQrCode, 0, 1000, &symbols),
            DecodeWorker::Outcome::kUnavailable);
}

TEST(DecodeWorker, SeveralCodesInOneFrame) {
  using ce::decoderkit::testing::Barcode;
  const auto frame = ce::ComposeScene({Barcode(58, "first"), Barcode(20, "SECOND"), Barcode(13, "5901234123457"),
                                       Barcode(55, "fourth")});
  DecodeWorker worker(ce::ProgramDir() / "oemDecodeWorker");
  std::vector<DecodedSymbol> symbols;
  ASSERT_EQ(worker.Decode(frame, kFmtQrCode | kFmtCode128 | kFmtEan13 | kFmtPdf417, 0, 10000, &symbols),
            DecodeWorker::Outcome::kDone);
  std::vector<std::string> texts;
  for (const auto& s : symbols) texts.push_back(s.text);
  // The order the worker reports is not checked here; byte order puts digits before capitals and
  // capitals before small letters, as in the expected list.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"5901234123457", "SECOND", "first", "fourth"}));
}

}  // namespace
