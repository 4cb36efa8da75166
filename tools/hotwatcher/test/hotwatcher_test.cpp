// Hotwatcher in a running terminal, as an operator sees it: started with
// `termsim run`, its icon read with `termsim tray`, the key mode changed with
// the mode key (the keyboard driver), through the system library (QMS1:) and
// through jq6xxapi in another program. This process plays "any process that
// finds the window" where a message is posted to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ce/message.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"
#include "key_mode_notify.h"

namespace {

using ce::test::RunningTool;
using ce::test::RunTool;
using ce::test::ToolResult;
using ce::test::WaitUntil;

// The icon each key mode shows.
const char* const kModeIcons[] = {"134", "135", "130", "133", "129", "131", "132", "139", "140"};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A u32 as the little-endian hex that `termsim ioctl` takes.
std::string Word(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return b;
}

class HotwatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolResult init = Termsim({"init", dir_});
    ASSERT_EQ(init.status, 0) << init;
  }
  void Start() {
    const ToolResult start = Termsim({"start", dir_});
    ASSERT_EQ(start.status, 0) << start;
    started_ = true;
  }
  void TearDown() override {
    watchers_.clear();
    if (started_) Termsim({"stop", dir_});
  }

  static ToolResult Termsim(std::vector<std::string> args) {
    args.insert(args.begin(), "termsim");
    return RunTool(args);
  }
  // Hotwatcher started; its icon in the notification area.
  RunningTool& StartWatcher() {
    watchers_.push_back(std::make_unique<RunningTool>(std::vector<std::string>{"termsim", "run", dir_, "Hotwatcher"}));
    return *watchers_.back();
  }
  // The icons of Hotwatcher's tray entries, in the order listed ("135 135").
  std::string TrayIcons() const {
    const std::string tray = Termsim({"tray", dir_}).out;
    std::string icons;
    for (std::size_t at = tray.find("tray \"Hotwatcher\""); at != std::string::npos;
         at = tray.find("tray \"Hotwatcher\"", at + 1)) {
      const std::string line = tray.substr(at, tray.find('\n', at) - at);
      const auto icon = line.find(" icon ");
      icons += (icons.empty() ? "" : " ") +
               (icon == std::string::npos ? "none" : line.substr(icon + 6, line.find(' ', icon + 6) - icon - 6));
    }
    return icons;
  }
  ::testing::AssertionResult TrayShows(const std::string& icons) const {
    if (WaitUntil([&] { return TrayIcons() == icons; }, "the tray shows " + icons))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the tray shows \"" << TrayIcons() << "\", not \"" << icons << "\"";
  }
  void PressModeKey(unsigned mode) const {
    const ToolResult r = Termsim({"ioctl", dir_, "KBD1:", "0x80007F18", Word(mode)});
    ASSERT_EQ(r.status, 0) << r;
  }
  // Input mode through the system library (QMSSetInputChangeButtons' code).
  void SetInputMode(unsigned mode) const {
    const ToolResult r = Termsim({"ioctl", dir_, "QMS1:", "QMS_CODE_SET_INPUT_CHANGE_BUTTONS", Word(mode)});
    ASSERT_EQ(r.status, 0) << r;
  }
  // Hotwatcher's window, as another program finds it.
  static ce::HWND Window() { return ce::FindWindow(kKeyModeWindowClass, u""); }

  ce::test::TempTerminal term_;
  std::string dir_ = term_.Root().string();
  bool started_ = false;
  std::vector<std::unique_ptr<RunningTool>> watchers_;
};

TEST_F(HotwatcherTest, StartsOnTheModeInForceAndFollowsTheModeKey) {
  Start();
  PressModeKey(5);
  StartWatcher();
  // Icon 135 is shown first and replaced at once by the mode's.
  ASSERT_TRUE(TrayShows("131"));
  for (unsigned mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    PressModeKey(mode);
    EXPECT_TRUE(TrayShows(kModeIcons[mode]));
  }
}

TEST_F(HotwatcherTest, FollowsTheSystemLibraryAndJq6xxapiInAnotherProgram) {
  Start();
  StartWatcher();
  ASSERT_TRUE(TrayShows("135"));  // the keypad starts in mode 1
  // Input modes 4 and 6 of the system library are key modes 3 and 7.
  SetInputMode(4);
  EXPECT_TRUE(TrayShows("133"));
  SetInputMode(6);
  EXPECT_TRUE(TrayShows("139"));
  const ToolResult asked = Termsim({"run", dir_, "--", ce::test::ToolPath("key_mode_requester").string(), "8"});
  ASSERT_EQ(asked.status, 0) << asked;
  EXPECT_TRUE(TrayShows("140"));
}

TEST_F(HotwatcherTest, EveryRunningInstanceFollowsTheMode) {
  Start();
  StartWatcher();
  StartWatcher();
  ASSERT_TRUE(TrayShows("135 135"));
  PressModeKey(2);
  EXPECT_TRUE(TrayShows("130 130"));
}

TEST_F(HotwatcherTest, AModeOutsideZeroToEightPostedByAnyProgramIsIgnored) {
  Start();
  StartWatcher();
  ASSERT_TRUE(TrayShows("135"));
  PressModeKey(3);
  ASSERT_TRUE(TrayShows("133"));
  const ce::HWND window = Window();
  ASSERT_NE(window, nullptr);
  for (ce::WPARAM mode : {ce::WPARAM{9}, ce::WPARAM{0x464}, ce::WPARAM{0xFFFFFFFF}, ~ce::WPARAM{0}}) {
    EXPECT_TRUE(ce::PostMessage(window, WM_KEYMODE_NOTIFY, mode, 0)) << mode;
  }
  // Taken in order: once mode 6 shows, the ones before it were passed over.
  ASSERT_TRUE(ce::PostMessage(window, WM_KEYMODE_NOTIFY, 6, 0));
  EXPECT_TRUE(TrayShows("132"));
  EXPECT_TRUE(watchers_.back()->Running());
}

TEST_F(HotwatcherTest, ClosingTheProgramRemovesItsIcon) {
  Start();
  RunningTool& watcher = StartWatcher();
  ASSERT_TRUE(TrayShows("135"));
  const ce::HWND window = Window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ce::PostMessage(window, ce::WM_CLOSE, 0, 0));
  const ToolResult end = watcher.Wait();
  EXPECT_EQ(end.status, 0) << end;
  EXPECT_EQ(TrayIcons(), "");
}

TEST_F(HotwatcherTest, DoesNotStartWhileJq6xxapiCannotLoad) {
  // Without the buzzer driver, jq6xxapi cannot open BUZ1: and does not load.
  ASSERT_EQ(Termsim({"reg", dir_, "del", "HKLM\\Drivers\\BuiltIn\\buz"}).status, 0);
  Start();
  const ToolResult r = Termsim({"run", dir_, "Hotwatcher"});
  EXPECT_EQ(r.status, 255) << r;
  EXPECT_TRUE(Contains(r.err, "0xC0000142")) << r;
  EXPECT_EQ(TrayIcons(), "");
}

}  // namespace
