// KXRead as the operator has it: the trigger held over a code types the code
// and the configured suffix into the editor in front, with the good-read
// sound and LED; a multi-step series; the aimer while F21 is held; the
// icon's menu with the reading settings and the exit; the messages at start;
// KXRead started from the start-up folder.
#include <filesystem>
#include <fstream>

#include "ce/process.h"
#include "ce/terminal_processes.h"
#include "ce/testing/wait_until.h"
#include "reader_terminal.h"

namespace reader_e2e {
namespace {

using ce::test::WaitUntil;

class KXReadTest : public ReaderTerminal {};

TEST_F(KXReadTest, TheTriggerTypesTheCodeAndTheSuffixIntoTheEditor) {
  if (!HaveSamples()) GTEST_SKIP() << "no samples";
  WriteSettings("[KXRead]\r\nTimeout=5000\r\nAdd Suffix=13\r\nExposureMode=2\r\n\r\n");
  StartEditor();
  StartReader();
  ShowSample("code39-1/1.png");
  ClearLedRequests();

  Must("key", {"F24", "down"});
  ASSERT_TRUE(WaitUntil([&] { return EditorHolds("TEST-SHEET\r\n"); }, "the code and Enter are typed"))
      << EditorText();
  Must("key", {"F24", "up"});
  EXPECT_EQ(Must("clipboard"), "TEST-SHEET");
  EXPECT_NE(Must("devices").find("last sound OemScanend"), std::string::npos) << Must("devices");
  EXPECT_NE(LedRequests().find("update 1"), std::string::npos) << LedRequests();
  EXPECT_TRUE(EditorInFront()) << "KXRead never takes the foreground";

  // A picture of Japanese text with line breaks, the trigger held for a time.
  ShowSample("qrcode-2/26.png");
  Must("key", {"F24", "--hold", "3000"});
  const std::string expected = "TEST-SHEET\r\n" + SampleText("qrcode-2/26.png") + "\r\n";
  EXPECT_TRUE(WaitUntil([&] { return EditorHolds(expected); }, "the Japanese text is typed whole")) << EditorText();

  // Nothing in view: the read goes on while the trigger is held, and a
  // release stops it with nothing typed.
  ShowNothing();
  Must("key", {"F24", "--hold", "300"});
  EXPECT_EQ(ExitReader(), 0);
  EXPECT_EQ(EditorText(), expected);
}

TEST_F(KXReadTest, SuffixKeysAsTheKeyboardTypesThem) {
  const std::string code = "SUFFIX";
  const auto picture = DrawnCode128(code);
  StartEditor();
  struct Case {
    int add_suffix;
    const char* typed;
    const char* menu_name;  // item 1325 after the blank
  } cases[] = {
      {9, "\t", "<HT>"},  {65, "A", "A"}, {126, "~", "~"}, {32, " ", "<SP>"},
      {0, "", "<NULL>"},  {27, "", "<ESC>"},
      // Only 0..127 have keys: beyond them nothing is typed (a list selection
      // of -1 saves 65535).
      {200, "", ""},      {65535, "", ""},
  };
  Show({picture});
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE("Add Suffix " + std::to_string(c.add_suffix));
    WriteSettings("[KXRead]\r\nAdd Suffix=" + std::to_string(c.add_suffix) + "\r\n");
    StartReader();
    const std::string menu = OpenMenu();
    EXPECT_NE(menu.find(std::string("\"追加出力: ") + c.menu_name + "\""), std::string::npos) << menu;
    CloseMenu();
    expected += code + c.typed;
    EXPECT_TRUE(TriggerUntilEditorHolds(expected, "the code and its suffix are typed"));
    EXPECT_EQ(ExitReader(), 0);
  }
}

TEST_F(KXReadTest, MultiStepReadsASeriesWhileTheTriggerIsHeld) {
  WriteSettings(
      "[Multi Step]\r\nRead Mode=1\r\nRead Times=3\r\nSeparator=0\r\n\r\n"
      "[KXRead]\r\nTimeout=10000\r\nAdd Suffix=13\r\nExposureMode=2\r\n\r\n");
  const auto one = DrawnCode128("SERIES-1"), two = DrawnCode128("SERIES-2"), three = DrawnCode128("SERIES-3");
  StartEditor();
  StartReader();
  const std::string menu = OpenMenu();
  EXPECT_NE(menu.find("\"多段読み\""), std::string::npos) << menu;
  EXPECT_NE(menu.find("\"読み取り回数: 3\""), std::string::npos) << menu;
  EXPECT_NE(menu.find("\"10000 msec\""), std::string::npos) << menu;
  CloseMenu();

  // The operator holds the trigger and moves from code to code.
  Show({one});
  Must("key", {"F24", "down"});
  std::string expected = "SERIES-1\r\n";
  ASSERT_TRUE(WaitUntil([&] { return EditorHolds(expected); }, "the first code")) << EditorText();
  Show({two});
  expected += "SERIES-2\r\n";
  ASSERT_TRUE(WaitUntil([&] { return EditorHolds(expected); }, "the second code")) << EditorText();
  Show({three});
  expected += "SERIES-3\r\n";
  ASSERT_TRUE(WaitUntil([&] { return EditorHolds(expected); }, "the third code")) << EditorText();
  Must("key", {"F24", "up"});

  // A series ends at its first failed read: the trigger let go before the
  // second code.
  Show({one});
  Must("key", {"F24", "down"});
  expected += "SERIES-1\r\n";
  ASSERT_TRUE(WaitUntil([&] { return EditorHolds(expected); }, "a new series' first code")) << EditorText();
  ShowNothing();
  Must("key", {"F24", "up"});
  // A trigger pressed while a read still runs is dropped: the icon's menu
  // opens only once KXRead is done with the read.
  OpenMenu();
  CloseMenu();
  Show({two});
  expected += "SERIES-2\r\n";
  EXPECT_TRUE(TriggerUntilEditorHolds(expected, "the next press starts a series"));
  EXPECT_EQ(ExitReader(), 0);
}

TEST_F(KXReadTest, TheAimerIsOnWhileF21IsHeld) {
  StartReader();
  auto aimer = [&](const char* state) {
    return WaitUntil([&] { return Must("devices").find(std::string("imager: aimer ") + state) != std::string::npos; },
                     std::string("the aimer ") + state);
  };
  Must("key", {"F21", "down"});
  EXPECT_TRUE(aimer("on"));
  Must("key", {"F21", "up"});
  EXPECT_TRUE(aimer("off"));
  Must("key", {"F21", "--hold", "500"});
  EXPECT_TRUE(aimer("off"));
  EXPECT_EQ(ExitReader(), 0);
}

TEST_F(KXReadTest, TheMenuShowsTheSettingsAndOnlyOneAtATime) {
  // No settings file: the defaults, and no message.
  StartReader();
  const std::string screen = OpenMenu();
  for (const char* item :
       {"id 1324 STATIC \"3000 msec\"", "id 1325 STATIC \"追加出力: <NULL>\"", "id 1326 STATIC \"LED\" [checked]",
        "id 1327 STATIC \"ブザー\" [checked]", "id 1328 STATIC \"通常\"", "id 1329 STATIC \"読み取り回数: 1\"",
        "id 1330 STATIC \"デフォルト\"", "id 1331 STATIC \"終了\""})
    EXPECT_NE(screen.find(item), std::string::npos) << item << "\n" << screen;
  EXPECT_EQ(Count(screen, "class Menu"), 1);
  EXPECT_EQ(Count(screen, "class MessageBox"), 0);
  Must("screen", {(term.Root() / "menu.png").string()});

  // A tap on the icon while the menu is open closes it; no second menu.
  CloseMenu();
  EXPECT_EQ(ExitReader(), 0);
  EXPECT_EQ(Must("tray").find("KXRead"), std::string::npos) << "the icon is gone";
}

TEST_F(KXReadTest, AMultiCodeMenuNamesTheSeparator) {
  WriteSettings("[Multi Step]\r\nRead Mode=2\r\nRead Times=2\r\nSeparator=44\r\n\r\n[Scan Mode]\r\nScan Mode=3\r\n");
  StartReader();
  const std::string screen = OpenMenu();
  EXPECT_NE(screen.find("\"一括読み (,)\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("\"読み取り回数: 2\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("\"屋内\""), std::string::npos) << screen;
  CloseMenu();
  EXPECT_EQ(ExitReader(), 0);
}

TEST_F(KXReadTest, ASettingOutOfRangeIsReportedOnceAndTheProgramRuns) {
  WriteSettings("[Multi Step]\r\nRead Mode=7\r\nRead Times=1\r\nSeparator=0\r\n\r\n");
  reader = Run("KXRead");
  ASSERT_EQ(Tool("wait", {"MessageBox", "20000"}).status, 0);
  const std::string screen = Must("screen");
  EXPECT_NE(screen.find("\"KXRead\" class MessageBox"), std::string::npos) << screen;
  EXPECT_NE(screen.find("不正なパラメータによりエラーが起こりました。"), std::string::npos) << screen;
  Must("answer", {"OK"});
  EXPECT_TRUE(WaitUntil([&] { return Must("tray").find("\"KXRead\"") != std::string::npos; }, "KXRead runs on"));
  EXPECT_EQ(Count(Must("screen"), "class MessageBox"), 0) << "one message";
  EXPECT_EQ(ExitReader(), 0);
}

TEST_F(KXReadTest, WithoutTheScannerTheProgramSaysSoAndEnds) {
  Must("stop");
  reader = Run("KXRead");
  ASSERT_EQ(Tool("wait", {"MessageBox", "20000"}).status, 0);
  const std::string screen = Must("screen");
  EXPECT_NE(screen.find("スキャナとの接続に失敗しました。"), std::string::npos) << screen;
  Must("answer", {"OK"});
  EXPECT_EQ(reader->Wait(std::chrono::seconds(30)).status, 0);
  reader.reset();
  EXPECT_EQ(Must("tray").find("KXRead"), std::string::npos);
}

TEST_F(KXReadTest, StartedFromTheStartupFolderItReadsTheSame) {
  // The platform runs the start-up folder's programs when the terminal
  // starts again after a reset.
  const auto startup = term.Files() / "Windows" / "\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7";
  std::filesystem::create_directories(startup);
  std::filesystem::copy_file(term.Files() / "Windows" / "KXRead.exe", startup / "KXRead.exe");
  WriteSettings("[KXRead]\r\nTimeout=5000\r\nAdd Suffix=9\r\n");
  Tool("ioctl", {"QMS1:", "QMS_CODE_SOFT_RESET"});  // the device host goes away under the call
  ASSERT_TRUE(WaitUntil([&] { return Tool("status").out.find("soft resets: 1") != std::string::npos; }, "the reset"));
  ASSERT_TRUE(WaitUntil([&] { return Must("tray").find("\"KXRead\"") != std::string::npos; },
                        "KXRead started from the start-up folder"));
  StartEditor();
  const auto picture = DrawnCode128("STARTUP");
  Show({picture});
  EXPECT_TRUE(TriggerUntilEditorHolds("STARTUP\t", "the code and Tab are typed"));
  OpenMenu();
  Must("click", {"Menu", "1331"});
  EXPECT_TRUE(WaitUntil([&] { return Must("tray").find("KXRead") == std::string::npos; }, "KXRead ends"));
}

}  // namespace
}  // namespace reader_e2e
