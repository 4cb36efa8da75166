// Reading through the kit: real pictures in front of the imager, read by the
// engine driver and decoded in the worker, under the kit's settings.
#include <gtest/gtest.h>
#include <zint.h>

#include <fstream>
#include <set>
#include <sstream>

#include "barcode_pictures.h"
#include "ce/scan_engine.h"
#include "ce/terminal.h"
#include "ce/testing/sample_pictures.h"
#include "kit_exports.h"
#include "kit_state.h"

namespace {

using namespace ce::decoderkit;
using namespace ce::decoderkit::testing;

std::string SampleText(const std::string& picture) { return ce::test::SampleText(Samples() / picture); }

TEST(KitReading, SamplesOfEverySupportedFormatUnderTheDefaults) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  ConnectedKit kit;
  // What the kit sends by default, from the text each sample expects:
  // Codabar without its start/stop characters, UPC-A as 12 digits.
  auto same = [](const std::string& t) { return t; };
  auto no_start_stop = [](const std::string& t) { return t.substr(1, t.size() - 2); };
  auto upc_a = [](const std::string& t) { return t.substr(1); };
  auto in_932 = [](const std::string& t) { return Cp932(t); };
  const struct {
    const char* picture;
    std::function<std::string(const std::string&)> expect;
    char code, aim, modifier;
  } cases[] = {
      {"aztec-1/7.png", same, 'z', 'z', '0'},
      {"codabar-1/01.png", no_start_stop, 'a', 'F', '0'},
      {"code128-1/2.png", same, 'j', 'C', '0'},
      {"code39-1/1.png", same, 'b', 'A', '0'},
      {"code93-1/2.png", same, 'i', 'G', '0'},
      {"datamatrix-1/0123456789.png", same, 'w', 'd', '1'},
      {"ean13-1/10.png", same, 'd', 'E', '0'},
      {"ean8-1/1.png", same, 'd', 'E', '4'},
      {"itf-1/#220.png", same, 'e', 'I', '0'},
      {"maxicode-1/MODE2.png", same, 'x', 'U', '1'},
      {"pdf417-1/01.png", same, 'r', 'L', '2'},
      {"qrcode-1/13.png", same, 's', 'Q', '1'},
      {"qrcode-2/26.png", in_932, 's', 'Q', '1'},
      {"rss14-1/1.png", same, 'y', 'e', '0'},
      {"rssexpanded-1/1.png", same, 'y', 'e', '0'},
      {"upca-1/16.png", upc_a, 'c', 'E', '0'},
  };
  for (const auto& c : cases) {
    kit.ShowFile(Samples() / c.picture);
    const Read r = ReadOnce();
    ASSERT_EQ(r.result, 0) << c.picture;
    EXPECT_EQ(r.message, c.expect(SampleText(c.picture))) << c.picture;
    EXPECT_EQ(r.code, c.code) << c.picture;
    EXPECT_EQ(r.aim, c.aim) << c.picture;
    EXPECT_EQ(r.modifier, c.modifier) << c.picture;
  }

  // UPC-E: the short form by default, the sample's expanded form on request.
  kit.ShowFile(Samples() / "upce-1/1.png");
  EXPECT_EQ(ReadOnce().message, "01234565");
  ASSERT_EQ(KitSetupUPCE(1, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(ReadOnce().message, SampleText("upce-1/1.png").substr(1));
  u32 time = 0;
  EXPECT_EQ(KitGetDecodeTime(&time), 0);
}

TEST(KitReading, OptionsApplyToRealSymbols) {
  ConnectedKit kit;
  // Code 39 with its check character (zint adds "$" to ABC123).
  kit.Show({Barcode(BARCODE_CODE39, "ABC123", 1)});
  EXPECT_EQ(ReadOnce().message, "ABC123$");
  ASSERT_EQ(KitSetupCode39(1, 1, 0, 0, 0, 1, 48), 0);  // start/stop, check read and stripped
  Read r = ReadOnce();
  EXPECT_EQ(r.message, "*ABC123*");
  EXPECT_EQ(r.modifier, '3');
  ASSERT_EQ(KitSetupCode39(0, 0, 0, 0, 0, 8, 48), 0);  // at least 8 characters
  EXPECT_EQ(ReadOnce(300).result, kResultNoDecode);

  // Of two symbols the settings refuse one: the read finds the other.
  kit.Show({Barcode(BARCODE_CODE39, "ABC123A"), Barcode(BARCODE_CODE39, "GOOD", 1)});
  ASSERT_EQ(KitSetupCode39(0, 1, 1, 0, 0, 1, 48), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadOnce().message.substr(0, 4), "GOOD");

  // Full ASCII.
  kit.Show({Barcode(BARCODE_EXCODE39, "Hi!")});
  ASSERT_EQ(KitSetupCode39(0, 0, 0, 1, 0, 1, 48), 0);
  EXPECT_EQ(ReadOnce().message, "Hi!");

  // UPC-A with a 2-digit add-on: dropped, appended, separated, required.
  kit.Show({Barcode(BARCODE_UPCA, "01234567890+12")});
  EXPECT_EQ(ReadOnce().message, "012345678905");
  ASSERT_EQ(KitSetupUPCA(1, 1, 1, 0, 0, 0), 0);
  r = ReadOnce();
  EXPECT_EQ(r.message, "01234567890512");
  EXPECT_EQ(r.modifier, '3');
  ASSERT_EQ(KitSetupUPCA(0, 0, 1, 0, 0, 1), 0);
  EXPECT_EQ(ReadOnce().message, "1234567890 12");
  kit.Show({Barcode(BARCODE_UPCA, "01234567890")});
  ASSERT_EQ(KitSetupUPCA(1, 1, 1, 0, 1, 0), 0);  // add-on required
  EXPECT_EQ(ReadOnce(300).result, kResultNoDecode);

  // Interleaved 2 of 5 with a check digit (zint's mod 10 on 1234567 gives 0).
  kit.Show({Barcode(BARCODE_C25INTER, "12345670")});
  ASSERT_EQ(KitSetupInt25(1, 0, 4, 80), 0);
  EXPECT_EQ(ReadOnce().message, "1234567");
  kit.Show({Barcode(BARCODE_C25INTER, "12345671")});
  EXPECT_EQ(ReadOnce(300).result, kResultNoDecode);

  // A disabled symbology is not read.
  kit.Show({Barcode(BARCODE_CODE128, "disabled")});
  int mask[100] = {};
  mask[kCode128] = 1;
  ASSERT_EQ(KitDisableSymbology(mask), 0);
  EXPECT_EQ(ReadOnce(300).result, kResultNoDecode);
}

TEST(KitReading, JapaneseTextComesIn932) {
  ConnectedKit kit;
  const std::string text = "バーコード読み取り ｶﾅ";
  kit.Show({Barcode(BARCODE_QRCODE, text, 0, true)});
  const Read r = ReadOnce();
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.message, Cp932(text));
}

std::vector<std::string> g_collected;
int Collect(const KitCodeRecord* code) {
  g_collected.emplace_back(reinterpret_cast<const char*>(code->message), code->length);
  std::set<std::string> distinct(g_collected.begin(), g_collected.end());
  return distinct.size() < 4;
}

TEST(KitReading, SeveralCodesInOneFrame) {
  ConnectedKit kit;
  kit.Show({Barcode(BARCODE_QRCODE, "first"), Barcode(BARCODE_CODE128, "SECOND"),
            Barcode(BARCODE_EANX, "590123412345"), Barcode(BARCODE_PDF417, "fourth")});
  g_collected.clear();
  ASSERT_EQ(KitWaitForMultipleDecodes(3000, Collect, nullptr), 0);
  // Top row first, left to right.
  ASSERT_GE(g_collected.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(g_collected.begin(), g_collected.begin() + 4),
            (std::vector<std::string>{"first", "SECOND", "5901234123457", "fourth"}));
  // The single read takes one of them.
  EXPECT_EQ(ReadOnce().result, 0);
  EXPECT_EQ(KitWaitForMultipleDecodes(100, nullptr, nullptr), kResultBadParameter);
}

int g_calls = 0;
int StopAtOnce() { return ++g_calls, 0; }

TEST(KitReading, StoppedTimedOutAndNotConnected) {
  ConnectedKit kit;
  kit.Show({});
  g_calls = 0;
  EXPECT_EQ(ReadOnce(5000, StopAtOnce).result, kResultStopped);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(ReadOnce(100).result, kResultNoDecode);
  // Nothing to look for: still no code.
  ASSERT_EQ(KitDisableSymbologyAll(), 0);
  kit.Show({Barcode(BARCODE_QRCODE, "x")});
  EXPECT_EQ(ReadOnce(100).result, kResultNoDecode);

  ASSERT_EQ(KitDisconnect(), 0);
  EXPECT_EQ(ReadOnce(100).result, kResultNotConnected);
  g_collected.clear();
  EXPECT_EQ(KitWaitForMultipleDecodes(100, Collect, nullptr), kResultNotConnected);
  EXPECT_EQ(KitLightsOn(1), kResultNotConnected);
  EXPECT_EQ(KitAimerOn(1), kResultNotConnected);
  EXPECT_EQ(KitAcquireImage(0), kResultNotConnected);
  EXPECT_EQ(KitDisconnect(), 0);
  ASSERT_EQ(KitConnect(), 0);
  ASSERT_EQ(KitConnect(), 0);  // once is enough
}

TEST(KitReading, NoEngineNoConnection) {
  ce::test::TempTerminal t;
  ResetKitSettings();
  // No SCN1: runs: the driver cannot be reached.
  ce::RegisterDeviceProvider(u"SCN", nullptr);
  EXPECT_EQ(KitConnect(), kResultDriverFailed);
  // A driver that is there but whose engine does not answer.
  t.SetConf("imager.sensor", "unknown-sensor");
  ce::scan::InProcessScanEngine engine;
  EXPECT_EQ(KitConnect(), kResultNoResponse);
  EXPECT_EQ(ReadOnce(10).result, kResultNotConnected);
}

TEST(KitReading, APictureThatKillsTheDecoderIsAFrameWithoutACode) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  ConnectedKit kit;
  const int before = Kit::Get().WorkerFailures();
  // Looking for every symbol of this frame takes the decoder down.
  kit.ShowFile(Samples() / "rss14-1/9.png");
  g_collected.clear();
  EXPECT_EQ(KitWaitForMultipleDecodes(0, Collect, nullptr), kResultNoDecode);
  EXPECT_TRUE(g_collected.empty());
  EXPECT_GT(Kit::Get().WorkerFailures(), before);
  kit.Show({Barcode(BARCODE_CODE128, "after the crash")});
  const Read r = ReadOnce();
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.message, "after the crash");
}

}  // namespace
