// Windows across the terminal's processes: finding another program's window,
// bringing it forward, posting and sending to it, hot keys, and operating a
// dialog and a message box of another process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/message_box.h"
#include "ce/operate.h"
#include "ce/power_broadcast.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"

namespace {

using namespace ce;

// The probe program (test/probe), started in the current terminal; its output
// is read line by line.
class Probe {
 public:
  explicit Probe(const char* mode)
      : tool_({(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ce_window_probe").string(), mode}) {}

  int Pid() const { return tool_.Pid(); }

  // The probe prints `line` as its next line but any, in time.
  ::testing::AssertionResult Expect(const std::string& line) {
    return test::WaitUntil([&] { return Next(line); }, "the probe prints " + line);
  }

  int Wait() { return tool_.Wait().status; }

 private:
  // Takes the lines printed since the last look up to `line`; true when it came.
  bool Next(std::string_view line) {
    const std::string out = tool_.OutSoFar();
    std::size_t nl;
    while ((nl = out.find('\n', read_)) != std::string::npos) {
      const std::string_view got(out.data() + read_, nl - read_);
      read_ = nl + 1;
      if (got == line) return true;
    }
    return false;
  }

  test::RunningTool tool_;
  std::size_t read_ = 0;
};

TEST(Processes, FindForegroundPostSendAndHotKeyAcrossProcesses) {
  test::TempTerminal term;
  Probe probe("target");
  ASSERT_GT(probe.Pid(), 0);
  ASSERT_TRUE(probe.Expect("ready"));

  HWND hidden = FindWindow(u"ProbeTarget", u"Probe");
  HWND shown = FindWindow(u"", u"Probe Visible");
  ASSERT_NE(hidden, nullptr);
  ASSERT_NE(shown, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(hidden, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(probe.Pid()));
  EXPECT_EQ(GetWindowText(hidden), u"Probe");
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_EQ(FindWindow(u"ProbeTarget", u"Other"), nullptr);

  // A window of ours takes the foreground, then we hand it to the probe.
  HWND mine = CreateWindowEx(0, u"STATIC", u"Mine", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 50, 50, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetForegroundWindow(), mine);
  EXPECT_TRUE(SetForegroundWindow(shown));
  EXPECT_EQ(GetForegroundWindow(), shown);
  EXPECT_TRUE(probe.Expect("activated Probe Visible"));

  // The key mode notice of a tray program, posted from outside.
  EXPECT_TRUE(PostMessage(hidden, 0x464, 5, 0));
  EXPECT_TRUE(probe.Expect("keymode 5"));
  EXPECT_EQ(SendMessage(hidden, WM_USER + 7, 20, 0), 42);

  // The trigger key registered as the probe's hot key reaches it, whatever
  // window is in front; a second registration of the same key is refused.
  EXPECT_FALSE(RegisterHotKey(mine, 1, 0, VK_F24));
  keybd_event(VK_F24, 0, 0, 0);
  EXPECT_TRUE(GetAsyncKeyState(VK_F24) & 0x8000);
  keybd_event(VK_F24, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_FALSE(GetAsyncKeyState(VK_F24) & 0x8000);
  EXPECT_TRUE(probe.Expect("hotkey 1124 down"));

  // The screen lists both programs' windows.
  auto screen = operate::DescribeScreen();
  bool saw_probe = false, saw_mine = false;
  for (auto& w : screen) {
    saw_probe |= w.title == u"Probe Visible" && w.process_id == static_cast<DWORD>(probe.Pid()) && w.foreground;
    saw_mine |= w.title == u"Mine";
  }
  EXPECT_TRUE(saw_probe);
  EXPECT_TRUE(saw_mine);

  // Its notification icon, tapped; a resume reaches every top-level window.
  auto tray = operate::DescribeTray();
  ASSERT_EQ(tray.size(), 1u);
  EXPECT_EQ(tray[0].tip, u"Probe");
  EXPECT_TRUE(operate::TapTrayIcon(u"Probe"));
  EXPECT_TRUE(probe.Expect("tray 1 513"));
  EXPECT_FALSE(operate::TapTrayIcon(u"Nobody"));
  EXPECT_EQ(BroadcastPowerEvent(PBT_APMRESUMESUSPEND), 3);  // the probe's two and ours
  EXPECT_TRUE(probe.Expect("power 7"));

  EXPECT_TRUE(PostMessage(hidden, WM_CLOSE, 0, 0));
  EXPECT_EQ(probe.Wait(), 0);
  EXPECT_TRUE(operate::DescribeTray().empty());
  // Its windows left the list with it; its hot key is free again.
  EXPECT_EQ(FindWindow(u"ProbeTarget", u""), nullptr);
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_FALSE(PostMessage(hidden, 0x464, 1, 0));
  EXPECT_TRUE(RegisterHotKey(mine, 1, 0, VK_F24));
  UnregisterHotKey(mine, 1);
  DestroyWindow(mine);
}

TEST(Processes, KilledProgramsWindowsDropOutOfTheList) {
  test::TempTerminal term;
  {
    Probe probe("target");
    ASSERT_TRUE(probe.Expect("ready"));
    ASSERT_NE(FindWindow(u"ProbeTarget", u"Probe"), nullptr);
  }  // killed without a chance to tidy up
  EXPECT_EQ(FindWindow(u"ProbeTarget", u"Probe"), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST(Processes, OperatorDrivesAnotherProcessesDialogAndMessageBox) {
  test::TempTerminal term;
  Probe probe("dialog");
  ASSERT_TRUE(probe.Expect("ready"));
  HWND dialog = operate::WaitForWindow(u"Dialog", u"Probe Dialog", 10000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(operate::FindWindowByName(u"Probe Dialog"), dialog);
  ASSERT_TRUE(operate::Click(dialog, 1001));
  ASSERT_TRUE(operate::Type(u"/Y={COM1,9600,H}"));
  // The limit of 8 characters holds for what is typed from outside too.
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        auto info = operate::DescribeWindow(dialog);
        return info && info->controls.size() > 1 && info->controls[1].text == u"/Y={COM1";
      },
      "the edit box holds the first 8 characters typed"));
  auto info = operate::DescribeWindow(dialog);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->controls[1].text, u"/Y={COM1");
  EXPECT_FALSE(operate::Click(dialog, 77));
  ASSERT_TRUE(operate::Click(dialog, u"1"));
  EXPECT_TRUE(probe.Expect("text /Y={COM1"));

  HWND box = operate::WaitForMessageBox(10000);
  ASSERT_NE(box, nullptr);
  // The picture of the screen holds the box; its file decodes to the screen's size.
  auto file = term.Root() / "screen.png";
  std::string error;
  ASSERT_TRUE(operate::SavePng(operate::CaptureScreen(), file, &error)) << error;
  operate::Image back;
  ASSERT_TRUE(operate::ReadPng(file, &back, &error)) << error;
  EXPECT_EQ(back.width, 240);
  EXPECT_EQ(back.height, 320);
  EXPECT_NE(operate::FormatScreen(operate::DescribeScreen()).find("\"End Status\" class MessageBox"), std::string::npos);
  auto answered = operate::Answer(u"OK");
  ASSERT_TRUE(answered) << answered.error;
  EXPECT_EQ(probe.Wait(), 1);  // IDOK
}

TEST(Processes, MessageBoxButtonsSpeakTheTerminalsLanguage) {
  struct Case {
    const char* language;  // terminal.conf; empty: unset (Japanese)
    UINT type;
    std::vector<std::u16string> buttons;
    const char16_t* answer;  // by the English name, whatever the box shows
    int expected;
  };
  const Case cases[] = {
      {"", MB_OK, {u"OK"}, u"OK", IDOK},
      {"", MB_OKCANCEL, {u"OK", u"キャンセル"}, u"Cancel", IDCANCEL},
      {"", MB_YESNOCANCEL, {u"はい", u"いいえ", u"キャンセル"}, u"No", IDNO},
      {"日本語", MB_RETRYCANCEL, {u"再試行", u"キャンセル"}, u"Retry", IDRETRY},
      {"日本語", MB_ABORTRETRYIGNORE, {u"中止", u"再試行", u"無視"}, u"無視", IDIGNORE},
      {"English", MB_YESNO, {u"Yes", u"No"}, u"yes", IDYES},
      {"English", MB_ABORTRETRYIGNORE, {u"Abort", u"Retry", u"Ignore"}, u"Abort", IDABORT},
  };
  for (const Case& c : cases) {
    test::TempTerminal term;
    if (*c.language) term.SetConf("language", c.language);
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.type));
    std::thread op([&] {
      HWND box = operate::WaitForMessageBox(10000);
      ASSERT_NE(box, nullptr);
      auto info = operate::DescribeWindow(box);
      ASSERT_TRUE(info);
      std::vector<std::u16string> shown;
      for (const auto& control : info->controls)
        if (control.class_name == u"BUTTON") {
          shown.push_back(control.text);
          // Each text fits its button (the buttons widen for the longest).
          HDC dc = CreateCompatibleDC(nullptr);
          SIZE size{};
          GetTextExtentPoint32(dc, control.text, &size);
          DeleteDC(dc);
          EXPECT_LE(size.cx + 4, control.rect.right - control.rect.left) << "the button's text fits";
        }
      EXPECT_EQ(shown, c.buttons);
      EXPECT_TRUE(operate::Answer(c.answer));
    });
    EXPECT_EQ(MessageBox(nullptr, u"送信に失敗しました", u"Mirrel", c.type), c.expected);
    op.join();
  }
}

}  // namespace
