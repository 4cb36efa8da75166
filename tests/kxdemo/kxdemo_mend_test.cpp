// What KXDemo does where a plain reading of its design would fail the
// operator: two quick presses starting two streams, the window closed under
// a running stream, earlier pictures written over, a code count beyond what
// one read collects, a signature capture left reading several codes by the
// dialog, an aimer release lost during a dialog read, a code holding NUL,
// two starts at once.
#include <algorithm>
#include <sstream>
#include <vector>

#include "ce/picture.h"
#include "ce/testing/wait_until.h"
#include "demo_terminal.h"

namespace reader_e2e {
namespace {

using ce::test::WaitUntil;

class KXDemoMendTest : public DemoTerminal {
 protected:
  void OpenBarcodeDialog() {
    Choose(kBarcodeDialog);
    ASSERT_EQ(Tool("wait", {"バーコード読み取り", "20000"}).status, 0) << "the barcode dialog shows";
  }
  void CloseBarcodeDialog() {
    Must("click", {"バーコード読み取り", "close"});
    ASSERT_TRUE(WaitUntil([&] { return Must("screen").find("\"バーコード読み取り\"") == std::string::npos; },
                          "the dialog closes"));
  }
  // Types a number of codes into the dialog's field.
  void AskForCodes(const std::string& count) {
    Must("click", {"バーコード読み取り", "1004"});
    for (std::size_t i = 0; i < 4; ++i) Must("key", {"BACK"});
    Must("type", {count});
  }
  std::string EditText(int id) const {
    const std::string screen = Must("screen");
    const std::string marker = "id " + std::to_string(id) + " ";
    const auto dialog = screen.find("\"バーコード読み取り\" class Dialog");
    const auto control = dialog == std::string::npos ? dialog : screen.find(marker, dialog);
    if (control == std::string::npos) return "<none>";
    const auto begin = screen.find('"', control) + 1;
    return screen.substr(begin, screen.rfind('"', screen.find('\n', control)) - begin);
  }
  // The last line of the dialog's edit box (as listed: lines end in "\r\n").
  std::vector<std::string> LastReadCodes() const {
    std::string text = EditText(1001);
    const std::string line_end = "\\r\\n";
    if (text.size() < line_end.size() || text.compare(text.size() - line_end.size(), line_end.size(), line_end))
      return {};
    text.erase(text.size() - line_end.size());
    const auto previous = text.rfind(line_end);
    if (previous != std::string::npos) text.erase(0, previous + line_end.size());
    std::vector<std::string> codes;
    std::stringstream parts(text);
    for (std::string code; std::getline(parts, code, '/');) codes.push_back(code);
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  bool SoundedScanEnd() const {
    return WaitUntil([&] { return Requests(u"BUZ1:").find("play OemScanend") != std::string::npos; }, "a good read");
  }
};

TEST_F(KXDemoMendTest, TwoQuickPressesStartOneStreamAndStopIt) {
  StartDemo();
  ChooseMode(kStreaming);
  Show({Saved(DrawnSymbol("QRCode", "QUICK", 4))});
  ClearRequests(u"BUZ1:");
  Must("key", {"F24"});
  Must("key", {"F24"});
  ASSERT_TRUE(WaitUntil([&] { return Clicks() == 2; }, "both presses are taken"));
  EXPECT_TRUE(WaitUntil([&] { return !Streaming(); }, "the second press stops the stream"));
  // The menu is taken again: no stream is left running.
  ChooseMode(kCapture);
  EXPECT_FALSE(Streaming());
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoMendTest, ClosingWhileStreamingStopsTheStreamFirst) {
  StartDemo();
  ChooseMode(kStreaming);
  Show({Saved(DrawnSymbol("QRCode", "CLOSING", 4))});
  Must("key", {"F24"});
  ASSERT_TRUE(AreaShows(kStreamArea, "CLOSING", "the stream runs"));
  Must("click", {"KXDemo", "close"});
  const auto ended = demo->Wait(std::chrono::seconds(30));
  demo.reset();
  EXPECT_EQ(ended.status, 0) << ended;
  EXPECT_FALSE(Streaming());
  EXPECT_EQ(Must("screen").find("KXDemoWindow"), std::string::npos);
  // The engine was let go whole: the next KXDemo connects and captures.
  StartDemo();
  Must("key", {"F24"});
  EXPECT_TRUE(AreaShows(kCaptureArea, "CLOSING", "the next run captures"));
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoMendTest, PicturesOfAnEarlierRunAreNotWrittenOver) {
  auto save = [&](const std::string& text, const std::string& name) {
    Show({Saved(DrawnSymbol("QRCode", text, 4))});
    Must("key", {"F24"});
    return WaitUntil(
        [&] {
          const auto picture = ce::LoadPicture(SavedPicture(name));
          return picture && DecodedText(*picture) == text;
        },
        name + " holds " + text);
  };
  StartDemo();
  ChooseMode(kCaptureAndSave);
  EXPECT_TRUE(save("FIRST-RUN", "Picture01.bmp"));
  EXPECT_EQ(ExitDemo(), 0);

  StartDemo();
  ChooseMode(kCaptureAndSave);
  EXPECT_TRUE(save("SECOND-RUN", "Picture02.bmp"));
  // A higher number put there by someone else: the next one goes past it.
  std::filesystem::copy_file(SavedPicture("Picture02.bmp"), SavedPicture("Picture07.bmp"));
  EXPECT_TRUE(save("PAST-SEVEN", "Picture08.bmp"));
  const auto first = ce::LoadPicture(SavedPicture("Picture01.bmp"));
  ASSERT_TRUE(first);
  EXPECT_EQ(DecodedText(*first), "FIRST-RUN");
  EXPECT_FALSE(std::filesystem::exists(SavedPicture("Picture03.bmp")));
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoMendTest, TheCodeCountIsKeptWithinOneToTen) {
  StartDemo();
  OpenBarcodeDialog();
  // 25 asked for: the read is made for ten, as many as one read can
  // collect, and the field says so.
  AskForCodes("25");
  ShowNothing();
  Must("key", {"F24", "--hold", "200"});
  EXPECT_TRUE(WaitUntil([&] { return EditText(1004) == "10"; }, "the count used is shown")) << EditText(1004);

  // 0 and letters: one code.
  for (const char* asked : {"0", "x"}) {
    SCOPED_TRACE(asked);
    AskForCodes(asked);
    const std::string text = std::string("ONE-") + (asked[0] == '0' ? "ZERO" : "X");
    Show({DrawnCode128(text)});
    Must("key", {"F24", "down"});
    EXPECT_TRUE(WaitUntil([&] { return LastReadCodes() == std::vector<std::string>{text}; }, "one code"))
        << EditText(1001);
    Must("key", {"F24", "up"});
    EXPECT_EQ(EditText(1004), "1");
  }
  CloseBarcodeDialog();
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoMendTest, SignatureCaptureReadsOneCodeAfterTheDialogReadSeveral) {
  StartDemo();
  OpenBarcodeDialog();
  AskForCodes("3");
  Show({DrawnCode128("MANY-1"), DrawnCode128("MANY-2"), DrawnCode128("MANY-3")});
  Must("key", {"F24", "down"});
  ASSERT_TRUE(WaitUntil([&] { return LastReadCodes().size() == 3; }, "three codes in one read")) << EditText(1001);
  Must("key", {"F24", "up"});
  CloseBarcodeDialog();
  // One code in view, with the signature box beside it.
  ChooseMode(kSignature);
  ce::GrayImage form(640, 480, 255);
  const ce::GrayImage code = DrawnSymbol("QRCode", "ONLY-ONE", 4);
  const ce::GrayImage signature = DrawnSymbol("DataMatrix", "SIGN-1", 8);
  const double unit = (code.height - 24 - 2 * 4 * 4) / 30.0;
  ce::Paste(form, code, 200 - code.width / 2, 400 - code.height / 2);
  ce::Paste(form, signature, 200 + static_cast<int>(33 * unit) - signature.width / 2,
            400 - static_cast<int>(63 * unit) - signature.height / 2);
  Show({Saved(form)});
  Must("key", {"F24", "down"});
  EXPECT_TRUE(AreaShows(kSignatureArea, "SIGN-1", "the signature of a single code"));
  Must("key", {"F24", "up"});
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoMendTest, AnAimerReleaseDuringADialogReadSwitchesTheAimerOff) {
  StartDemo();
  OpenBarcodeDialog();
  EXPECT_TRUE(AimerReleaseDuringAReadSwitchesItOff());
  CloseBarcodeDialog();
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoMendTest, ACodeHoldingNulIsRefusedInTheDialog) {
  StartDemo();
  OpenBarcodeDialog();
  Show({DrawnCode128(std::string("AB\0CD", 5))});
  ClearRequests(u"BUZ1:");
  Must("key", {"F24", "down"});
  ASSERT_TRUE(SoundedScanEnd());
  Must("key", {"F24", "up"});
  Show({DrawnCode128("GOOD")});
  Must("key", {"F24", "down"});
  EXPECT_TRUE(WaitUntil([&] { return EditText(1001) == "GOOD\\r\\n"; }, "only the second code is shown"))
      << EditText(1001);
  Must("key", {"F24", "up"});
  EXPECT_EQ(EditText(1003), "4");
  EXPECT_EQ(Must("clipboard"), "GOOD");
  CloseBarcodeDialog();
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoMendTest, StartsAtTheSameMomentLeaveOneRunning) {
  demo = StartAtOnceLeavingOne("KXDemo", 3);
  EXPECT_EQ(Count(Must("screen"), "class KXDemoWindow"), 1);
  ASSERT_TRUE(demo);
  WaitForDemoInFront();
  // The one left has the engine.
  Show({Saved(DrawnSymbol("QRCode", "THE-ONE", 4))});
  Must("key", {"F24"});
  EXPECT_TRUE(AreaShows(kCaptureArea, "THE-ONE", "it captures"));
  EXPECT_EQ(ExitDemo(), 0);
}

}  // namespace
}  // namespace reader_e2e
