// KXDemo as the operator has it: the window with its command bar, menu,
// accelerators and about box; the trigger in each mode with a picture before
// the imager (a still image on the screen, pictures saved and read back, the
// live stream, a signature beside a code); the barcode dialog; the aimer;
// a second start and a terminal without its scanner.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "ce/picture.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"
#include "demo_terminal.h"

namespace reader_e2e {
namespace {

using ce::test::WaitUntil;

class KXDemoTest : public DemoTerminal {
 protected:
  // The rectangle a window or control line of the screen's listing gives
  // ("(x,y wxh)"), found after `marker`.
  ce::RECT ListedRect(const std::string& screen, const std::string& marker) const {
    const auto at = screen.find(marker);
    EXPECT_NE(at, std::string::npos) << marker << "\n" << screen;
    if (at == std::string::npos) return {};
    const std::string line = screen.substr(at, screen.find('\n', at) - at);
    for (auto open = line.find('('); open != std::string::npos; open = line.find('(', open + 1)) {
      int x = 0, y = 0, w = 0, h = 0;
      char close = 0;
      if (std::sscanf(line.c_str() + open, "(%d,%d %dx%d%c", &x, &y, &w, &h, &close) == 5 && close == ')')
        return ce::RECT{x, y, x + w, y + h};
    }
    return {};
  }

  // The barcode dialog, open over the main window.
  void OpenBarcodeDialog() {
    Choose(kBarcodeDialog);
    ASSERT_EQ(Tool("wait", {"バーコード読み取り", "20000"}).status, 0) << "the barcode dialog shows";
  }
  // A control's text in the dialog, as the screen lists it.
  std::string DialogField(int id) const {
    const std::string screen = Must("screen");
    const auto dialog = screen.find("\"バーコード読み取り\" class Dialog");
    if (dialog == std::string::npos) return "<no dialog>";
    const std::string marker = "id " + std::to_string(id) + " ";
    const auto control = screen.find(marker, dialog);
    if (control == std::string::npos) return "<no control>";
    const auto begin = screen.find('"', control) + 1;
    const auto end = screen.rfind('"', screen.find('\n', control));
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
      if (screen[i] == '\\' && i + 1 < end && (screen[i + 1] == 'r' || screen[i + 1] == 'n')) {
        text += screen[++i] == 'r' ? '\r' : '\n';
      } else {
        text += screen[i];
      }
    }
    return text;
  }
  // Holds the trigger until the dialog's edit box holds `text`.
  ::testing::AssertionResult TriggerUntilDialogHolds(const std::string& text, const char* what) const {
    Must("key", {"F24", "down"});
    auto held = WaitUntil([&] { return DialogField(1001) == text; }, what);
    Must("key", {"F24", "up"});
    if (!held) held << "\nthe edit box holds: " << DialogField(1001);
    return held;
  }
};

TEST_F(KXDemoTest, TheWindowItsMenuAndTheAboutBox) {
  StartDemo();
  std::string screen = Must("screen");
  // The whole screen above the task bar, the command bar with the two menus.
  EXPECT_EQ(ListedRect(screen, "\"KXDemo\" class KXDemoWindow").right, 240) << screen;
  EXPECT_EQ(ListedRect(screen, "\"KXDemo\" class KXDemoWindow").bottom, 294) << screen;
  EXPECT_NE(screen.find("BUTTON \"ファイル\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("BUTTON \"ヘルプ\""), std::string::npos) << screen;

  // The file menu, opened from its button, with its items in order.
  Must("click", {"KXDemo", std::to_string(0xF100)});
  ASSERT_EQ(Tool("wait", {"Menu", "20000"}).status, 0) << "the file menu opens";
  screen = Must("screen");
  std::size_t at = screen.find("class Menu");
  for (const char* item : {"id 40007 STATIC \"バーコード読み取り\"", "id 40003 STATIC \"画像キャプチャ\"",
                           "id 40004 STATIC \"キャプチャ保存\"", "id 40005 STATIC \"ストリーミング\"",
                           "id 40006 STATIC \"サインキャプチャ\"", "id 40001 STATIC \"終了\""}) {
    const auto next = screen.find(item, at);
    EXPECT_NE(next, std::string::npos) << item << "\n" << screen;
    if (next != std::string::npos) at = next;
  }
  Must("screen", {(term.Root() / "file-menu.png").string()});
  // An item chosen there: its mode's title.
  Must("click", {"Menu", "40004"});
  EXPECT_TRUE(WaitRowShows(0, u"[ キャプチャ保存 ]", "the mode's title"));

  // Alt with '/' opens the about box, in the middle of the client area.
  Must("key", {"ALT", "down"});
  Must("key", {"0xBF"});  // the '/' key
  Must("key", {"ALT", "up"});
  ASSERT_EQ(Tool("wait", {"KXDemoのバージョン情報", "20000"}).status, 0) << "the about box shows";
  screen = Must("screen");
  EXPECT_NE(screen.find("\"KXDemo バージョン 1.12\""), std::string::npos) << screen;
  const ce::RECT about = ListedRect(screen, "\"KXDemoのバージョン情報\" class Dialog");
  EXPECT_EQ(about.left, std::max<ce::LONG>(0, (240 - (about.right - about.left)) / 2)) << screen;
  EXPECT_EQ(about.top, std::max<ce::LONG>(0, (294 - (about.bottom - about.top)) / 2)) << screen;
  Must("screen", {(term.Root() / "about.png").string()});
  Must("click", {"KXDemoのバージョン情報", "ok"});
  EXPECT_TRUE(WaitUntil([&] { return Must("screen").find("バージョン情報\" class Dialog") == std::string::npos; },
                        "the about box closes"));

  // Alt+F4 ends the program.
  Must("key", {"ALT", "down"});
  Must("key", {"F4"});
  Must("key", {"ALT", "up"});
  EXPECT_EQ(demo->Wait(std::chrono::seconds(30)).status, 0);
  demo.reset();
  EXPECT_EQ(Must("screen").find("KXDemoWindow"), std::string::npos);
}

TEST_F(KXDemoTest, ASecondStartBringsTheFirstForward) {
  StartDemo();
  StartEditor();
  const auto second = Tool("run", {"KXDemo"});
  EXPECT_EQ(second.status, 0) << second;
  const std::string screen = Must("screen");
  EXPECT_EQ(Count(screen, "class KXDemoWindow"), 1) << screen;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::string s = Must("screen");
        const auto line = s.find("class KXDemoWindow");
        return line != std::string::npos && s.substr(line, s.find('\n', line) - line).find("foreground") != std::string::npos;
      },
      "the first KXDemo is in front"));
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoTest, WithoutTheScannerItSaysSoAndEnds) {
  Must("stop");
  demo = Run("KXDemo");
  ASSERT_EQ(Tool("wait", {"MessageBox", "20000"}).status, 0);
  const std::string screen = Must("screen");
  EXPECT_NE(screen.find("\"KXDemo\" class MessageBox"), std::string::npos) << screen;
  EXPECT_NE(screen.find("スキャナとの接続に失敗しました。"), std::string::npos) << screen;
  Must("answer", {"OK"});
  EXPECT_EQ(demo->Wait(std::chrono::seconds(30)).status, 0);
  demo.reset();
  EXPECT_EQ(Must("screen").find("KXDemoWindow"), std::string::npos);
}

TEST_F(KXDemoTest, TheTriggerCapturesAStillImage) {
  if (!HaveSamples()) GTEST_SKIP() << "no samples";
  StartDemo();
  ClearRequests(u"BUZ1:");
  // Before any mode is chosen the trigger captures.
  ShowSample("qrcode-2/9.png");
  Must("key", {"F24"});
  EXPECT_TRUE(AreaShows(kCaptureArea, SampleText("qrcode-2/9.png"), "the captured picture shows the code"));
  EXPECT_EQ(Clicks(), 1) << Requests(u"BUZ1:");
  Must("screen", {(term.Root() / "capture.png").string()});

  // Choosing the mode clears the area and shows the title.
  ChooseMode(kCapture);
  EXPECT_EQ(ShownCode(kCaptureArea), "");
  ShowSample("datamatrix-1/HelloWorld_Text_L_Kaywa.png");
  Must("key", {"F24"});
  EXPECT_TRUE(AreaShows(kCaptureArea, SampleText("datamatrix-1/HelloWorld_Text_L_Kaywa.png"), "the next capture"));
  EXPECT_TRUE(RowShows(ScreenPicture(), 0, u"[ 画像キャプチャ ]"));
  EXPECT_FALSE(std::filesystem::exists(SavedPicture("").parent_path())) << "capture alone saves nothing";
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoTest, CaptureAndSaveWritesNumberedPictures) {
  StartDemo();
  ChooseMode(kCaptureAndSave);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    const std::string text = "SAVED-" + std::to_string(n);
    Show({Saved(DrawnSymbol("QRCode", text, 4))});
    Must("key", {"F24"});
    char name[32];
    std::snprintf(name, sizeof name, "Picture%.2d.bmp", n);
    // Read back: a 320 x 240 8-bit gray BMP of the code before the imager.
    std::optional<ce::GrayImage> picture;
    ASSERT_TRUE(WaitUntil(
        [&] {
          picture = ce::LoadPicture(SavedPicture(name));
          return picture && DecodedText(*picture) == text;
        },
        "the saved picture holds the code"));
    EXPECT_EQ(picture->width, 320);
    EXPECT_EQ(picture->height, 240);
    std::ifstream file(SavedPicture(name), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1078u + 320 * 240);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 8) << "bits per pixel";
    EXPECT_TRUE(AreaShows(kCaptureArea, text, "the screen shows it too"));
  }
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoTest, StreamingShowsTheLiveViewUntilTheTriggerAgain) {
  if (!HaveSamples()) GTEST_SKIP() << "no samples";
  StartDemo();
  ChooseMode(kStreaming);
  ClearRequests(u"BUZ1:");
  ShowSample("qrcode-2/9.png");
  Must("key", {"F24"});
  EXPECT_TRUE(WaitUntil([&] { return Streaming(); }, "the stream runs"));
  EXPECT_TRUE(AreaShows(kStreamArea, SampleText("qrcode-2/9.png"), "the stream shows the code"));
  // The view follows what is before the imager.
  Show({Saved(DrawnSymbol("QRCode", "LIVE-2", 4))});
  EXPECT_TRUE(AreaShows(kStreamArea, "LIVE-2", "the stream shows the next code"));
  Must("screen", {(term.Root() / "stream.png").string()});

  // The menu waits while the stream runs: the capture mode chosen now is
  // not taken, so the next press stops the stream.
  Choose(kCapture);
  Must("key", {"F24"});
  EXPECT_TRUE(WaitUntil([&] { return !Streaming(); }, "the stream stops"));
  EXPECT_EQ(Clicks(), 2) << Requests(u"BUZ1:");
  EXPECT_TRUE(RowShows(ScreenPicture(), 0, u"[ ストリーミング ]"));
  // Stopped, the area keeps the last frame.
  Show({Saved(DrawnSymbol("QRCode", "AFTER", 4))});
  EXPECT_EQ(ShownCode(kStreamArea), "LIVE-2");

  // Started again, then the menu is taken again once it is stopped.
  Must("key", {"F24"});
  EXPECT_TRUE(AreaShows(kStreamArea, "AFTER", "the stream runs again"));
  Must("key", {"F24"});
  EXPECT_TRUE(WaitUntil([&] { return !Streaming(); }, "the stream stops again"));
  ChooseMode(kCapture);
  EXPECT_EQ(ExitDemo(), 0);
}

// The signature box of a form: a QR code read, and beside it (33 units to the
// right of its middle and 63 above, 80 x 80 units of its height / 30) a
// Data Matrix standing in for the signature.
ce::GrayImage SignatureForm(const std::string& code_text, const std::string& signature_text) {
  ce::GrayImage form(640, 480, 255);
  const ce::GrayImage code = DrawnSymbol("QRCode", code_text, 3);
  const ce::GrayImage signature = DrawnSymbol("DataMatrix", signature_text, 8);
  const int code_x = 220, code_y = 380;  // the code's middle
  const double unit = (code.height - 2 * 12 - 2 * 4 * 3) / 30.0;
  const int box_x = code_x + static_cast<int>(33 * unit), box_y = code_y - static_cast<int>(63 * unit);
  ce::Paste(form, code, code_x - code.width / 2, code_y - code.height / 2);
  ce::Paste(form, signature, box_x - signature.width / 2, box_y - signature.height / 2);
  return form;
}

TEST_F(KXDemoTest, SignatureCaptureShowsTheTextAndTheImageBesideTheCode) {
  // 70 characters: rows 1, 2 and 3 hold 32, 32 and 6 of them.
  const std::string text = "SIGNATURE 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 ABCDEFGHIJK";
  ASSERT_EQ(text.size(), 70u);
  StartDemo();
  ChooseMode(kSignature);
  Show({Saved(SignatureForm(text, "SIGNED"))});
  ClearRequests(u"BUZ1:");
  ClearLedRequests();
  Must("key", {"F24", "down"});
  EXPECT_TRUE(AreaShows(kSignatureArea, "SIGNED", "the signature box shows"));
  Must("key", {"F24", "up"});
  const auto screen = ScreenPicture();
  Must("screen", {(term.Root() / "signature.png").string()});
  const std::u16string wide = ce::Utf8ToUtf16(text);
  EXPECT_TRUE(RowShows(screen, 0, u"[ サインキャプチャ ]"));
  EXPECT_TRUE(RowShows(screen, 1, wide.substr(0, 32)));
  EXPECT_TRUE(RowShows(screen, 2, wide.substr(32, 32)));
  EXPECT_TRUE(RowShows(screen, 3, wide.substr(64), kSignatureArea));
  // The program's own good-read signal: the LED prepared and lit, the
  // scan-end sound, once.
  EXPECT_NE(LedRequests().find("prepare 1 "), std::string::npos) << LedRequests();
  EXPECT_NE(LedRequests().find("update 1"), std::string::npos) << LedRequests();
  EXPECT_EQ(Count(Requests(u"BUZ1:"), "play OemScanend"), 1) << Requests(u"BUZ1:");

  // Let go before anything is read: nothing is drawn, and the library's own
  // good-read signal is back (a read in the barcode dialog sounds it).
  ShowNothing();
  Must("key", {"F24", "--hold", "300"});
  EXPECT_EQ(ShownCode(kSignatureArea), "SIGNED");
  EXPECT_TRUE(RowShows(ScreenPicture(), 1, wide.substr(0, 32)));
  ClearRequests(u"BUZ1:");
  OpenBarcodeDialog();
  Show({DrawnCode128("SOUND")});
  EXPECT_TRUE(TriggerUntilDialogHolds("SOUND\r\n", "the dialog reads"));
  EXPECT_EQ(Count(Requests(u"BUZ1:"), "play OemScanend"), 1) << Requests(u"BUZ1:");
  Must("click", {"バーコード読み取り", "close"});
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoTest, TheBarcodeDialogReadsIntoItsEditBox) {
  if (!HaveSamples()) GTEST_SKIP() << "no samples";
  StartDemo();
  OpenBarcodeDialog();
  std::string screen = Must("screen");
  for (const char* label : {"\"読み取りメッセージ\"", "\"シンボル\"", "\"桁数\"", "\"バーコード数\""})
    EXPECT_NE(screen.find(label), std::string::npos) << label << "\n" << screen;
  EXPECT_EQ(DialogField(1004), "1");

  ShowSample("code128-1/1.png");
  const std::string first = SampleText("code128-1/1.png");
  EXPECT_TRUE(TriggerUntilDialogHolds(first + "\r\n", "the code and a line break"));
  EXPECT_EQ(DialogField(1002), "Code128");
  EXPECT_EQ(DialogField(1003), std::to_string(first.size()));
  EXPECT_EQ(Must("clipboard"), first);

  // Japanese text, its length in the bytes the library read.
  ShowSample("qrcode-2/26.png");
  const std::string japanese = SampleText("qrcode-2/26.png");
  EXPECT_TRUE(TriggerUntilDialogHolds(first + "\r\n" + japanese + "\r\n", "the Japanese text"));
  EXPECT_EQ(DialogField(1002), "QR Code");
  EXPECT_EQ(DialogField(1003), std::to_string(ce::Utf16ToCp932(ce::Utf8ToUtf16(japanese)).value_or("").size()));
  Must("screen", {(term.Root() / "barcode-dialog.png").string()});

  // Three codes in one read, joined by '/': the length counts the joined text.
  Must("click", {"バーコード読み取り", "1004"});
  Must("key", {"BACK"});
  Must("type", {"3"});
  Show({DrawnCode128("MULTI-1"), DrawnCode128("MULTI-2"), DrawnCode128("MULTI-3")});
  const std::string joined = "MULTI-1/MULTI-2/MULTI-3";
  EXPECT_TRUE(TriggerUntilDialogHolds(first + "\r\n" + japanese + "\r\n" + joined + "\r\n", "three codes at once"));
  EXPECT_EQ(DialogField(1002), "Code128");
  EXPECT_EQ(DialogField(1003), std::to_string(joined.size()));

  // The aimer follows F21 while the dialog is open.
  Must("key", {"F21", "down"});
  EXPECT_TRUE(AimerIs("on"));
  Must("key", {"F21", "up"});
  EXPECT_TRUE(AimerIs("off"));

  // Closed and opened again: the count is kept; the trigger is the main
  // window's again in between (a mode chosen is taken once the dialog is
  // gone).
  Must("click", {"バーコード読み取り", "close"});
  ChooseMode(kCapture);
  Show({Saved(DrawnSymbol("QRCode", "AFTER-DIALOG", 4))});
  Must("key", {"F24"});
  EXPECT_TRUE(AreaShows(kCaptureArea, "AFTER-DIALOG", "the trigger captures again"));
  OpenBarcodeDialog();
  EXPECT_EQ(DialogField(1004), "3");
  Must("click", {"バーコード読み取り", "close"});
  EXPECT_EQ(ExitDemo(), 0);
}

TEST_F(KXDemoTest, TheAimerIsOnWhileF21IsHeld) {
  StartDemo();
  Must("key", {"F21", "down"});
  EXPECT_TRUE(AimerIs("on"));
  Must("key", {"F21", "up"});
  EXPECT_TRUE(AimerIs("off"));
  EXPECT_EQ(ExitDemo(), 0);
}

}  // namespace
}  // namespace reader_e2e
