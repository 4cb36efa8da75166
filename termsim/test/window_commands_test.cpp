// The terminal tool's window commands against a real program running in a
// terminal (the window system's probe program): screen, click, type, answer,
// key, select, drag.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ce/keyboard.h"
#include "ce/operate.h"
#include "ce/terminal.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/wait_until.h"

namespace {

using Outcome = ce::test::ToolResult;

// Each test gets a terminal of its own in a fresh temporary directory. Separate runs of the tool,
// the probe program and the test's own ce calls all meet there. The waiting helpers poll the
// tool's listing, since the probe changes its windows in its own time.
class WindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X's in place, so the template has to be a
    // writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvik-termwin-XXXXXX").string();
    work_ = ::mkdtemp(tmpl.data());
    root_ = work_ / "term";
    ASSERT_EQ(Termsim({"init", root_.string()}).status, 0);
    // Test bodies also call ce functions directly, such as GetAsyncKeyState; this makes them act
    // on the terminal just made.
    ce::Terminal::SetCurrent(root_);
  }
  void TearDown() override {
    // The probe runs in the terminal under work_, so it is let go before that directory is
    // removed.
    probe_.reset();
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
  }

  static Outcome Termsim(std::vector<std::string> args) {
    args.insert(args.begin(), "termsim");
    return ce::test::RunTool(args);
  }

  // Starts the probe program in the terminal.
  void StartProbe(const std::string& mode) {
    // The link names the running test binary; the probe is looked for beside it, whatever the
    // working directory is.
    auto probe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ce_window_probe";
    probe_ = std::make_unique<ce::test::RunningTool>(std::vector<std::string>{probe.string(), mode},
                                                     ce::test::InTerminal(root_));
    ASSERT_TRUE(probe_->Started());
  }

  // `termsim screen` lists `text`, within a few seconds.
  ::testing::AssertionResult ScreenShows(const std::string& text) {
    return ce::test::WaitUntil(
        [&] {
          return Termsim({"screen", root_.string()}).out.find(text) != std::string::npos;
        },
        "the screen shows " + text);
  }
  // `termsim screen` lists a window whose line holds `text` as shown (a
  // window is listed from its making on, hidden until its dialog is ready).
  ::testing::AssertionResult WindowShown(const std::string& text) {
    return ce::test::WaitUntil(
        [&] {
          const std::string screen = Termsim({"screen", root_.string()}).out;
          const auto line = screen.find(text);
          // The mark must lie beyond the end of the line. With the newline at 40, a mark at 33 is
          // this window's and fails; one at 75 is a later line's and passes, and so does no mark
          // at all, as npos exceeds any position. Only the first line holding the text is judged,
          // and it needs its newline: npos > npos is false.
          return line != std::string::npos && screen.find(" hidden", line) > screen.find('\n', line);
        },
        "the screen shows " + text);
  }

  std::filesystem::path work_, root_;
  std::unique_ptr<ce::test::RunningTool> probe_;
};

TEST_F(WindowCommands, OperatorFillsTheDialogAndAnswersTheBox) {
  StartProbe("dialog");
  ASSERT_TRUE(WindowShown("\"Probe Dialog\" class Dialog"));
  auto shot = work_ / "shot.png";
  Outcome s = Termsim({"screen", root_.string(), shot.string()});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("id 1001 EDIT \"\""), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("id 1 BUTTON \"OK\" [default]"), std::string::npos) << s.out;
  ce::operate::Image picture;
  std::string error;
  ASSERT_TRUE(ce::operate::ReadPng(shot, &picture, &error)) << error;
  EXPECT_EQ(picture.width, 240);
  EXPECT_EQ(picture.height, 320);

  // The type command names no control, so this click on the edit comes first to give it the focus.
  EXPECT_EQ(Termsim({"click", root_.string(), "Probe Dialog", "1001"}).status, 0);
  EXPECT_EQ(Termsim({"type", root_.string(), "ab C"}).status, 0);
  EXPECT_TRUE(ScreenShows("id 1001 EDIT \"ab C\""));

  // Errors are told and change nothing.
  Outcome bad = Termsim({"click", root_.string(), "No Such Window", "1"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("no window \"No Such Window\""), std::string::npos);
  bad = Termsim({"click", root_.string(), "Probe Dialog", "999"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("no control 999"), std::string::npos);
  bad = Termsim({"answer", root_.string(), "OK"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("no message box"), std::string::npos);
  // Status 2 is for a command that is not well formed, here without window and control; status 1,
  // as above, is for one that is but cannot be carried out.
  EXPECT_EQ(Termsim({"click", root_.string()}).status, 2);

  // Enter presses the default button; the program then shows its box.
  EXPECT_EQ(Termsim({"key", root_.string(), "ENTER"}).status, 0);
  ASSERT_TRUE(WindowShown("\"End Status\" class MessageBox"));
  // A wrong answer leaves the box open, which the next answer shows by succeeding; that one also
  // shows that ok finds the button listed as OK.
  Outcome a = Termsim({"answer", root_.string(), "yes"});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("has no button yes (it has OK)"), std::string::npos) << a.err;
  EXPECT_EQ(Termsim({"answer", root_.string(), "ok"}).status, 0);
  const auto ended = probe_->Wait();
  ASSERT_FALSE(ended.timed_out) << ended;
  EXPECT_EQ(ended.code, 1u) << ended;  // the box's answer: IDOK
  EXPECT_EQ(Termsim({"screen", root_.string()}).out, "");
}

TEST_F(WindowCommands, DragLiftedOutsideAButtonPressesNothingAndBackInsideItDoes) {
  StartProbe("dialog");
  ASSERT_TRUE(WindowShown("\"Probe Dialog\" class Dialog"));
  const std::string dir = root_.string();
  EXPECT_EQ(Termsim({"drag", dir, "Probe Dialog", "2", "30,10"}).status, 2) << "a drag needs two points";
  EXPECT_EQ(Termsim({"drag", dir, "Probe Dialog", "2", "30,10", "x,1"}).status, 2);
  // Points are relative to the control, here Cancel (id 2). The press at 30,10 is inside it, and
  // the lift at 200,10 is past its right edge.
  Outcome away = Termsim({"drag", dir, "Probe Dialog", "2", "30,10", "200,10"});
  ASSERT_EQ(away.status, 0) << away.err;
  EXPECT_TRUE(ScreenShows("\"Probe Dialog\" class Dialog")) << "the button was released outside";
  // Leaves on the right, passes left of the control at x -40 and lifts at 20,8 inside: where the
  // finger lifts decides, not where it has been.
  Outcome back = Termsim({"drag", dir, "Probe Dialog", "2", "30,10", "200,10", "-40,30", "20,8"});
  ASSERT_EQ(back.status, 0) << back.err;
  const auto ended = probe_->Wait();
  ASSERT_FALSE(ended.timed_out) << ended;
  EXPECT_EQ(ended.code, 1u) << "Cancel was pressed";
}

TEST_F(WindowCommands, KeyCommandReachesTheHotKeyOfAProgram) {
  StartProbe("target");
  ASSERT_TRUE(ScreenShows("\"Probe Visible\""));
  // The key is pressed by name and released by number further down; the release works only if F24
  // and 0x87 mean the same key. Bit 0x8000 of GetAsyncKeyState says that a key is down now.
  EXPECT_EQ(Termsim({"key", root_.string(), "F24", "down"}).status, 0);
  EXPECT_TRUE(ce::GetAsyncKeyState(0x87) & 0x8000) << "the trigger stays held between commands";
  EXPECT_EQ(Termsim({"key", root_.string(), "0x87", "up"}).status, 0);
  EXPECT_FALSE(ce::GetAsyncKeyState(0x87) & 0x8000);
  EXPECT_EQ(Termsim({"key", root_.string(), "NOKEY"}).status, 2);
  EXPECT_EQ(Termsim({"click", root_.string(), "Probe", "close"}).status, 1) << "a hidden window cannot be tapped";
}

TEST_F(WindowCommands, OperatorReachesEveryTabAndScrollsTheNotes) {
  StartProbe("sheet");
  ASSERT_TRUE(WindowShown("\"設定\" class Dialog"));
  // Tabs out of view come through the row's arrows, as an operator taps them.
  for (std::string tab : {"ｲﾒｰｼﾞｬ", "一般", "PDF417", "Code 39"}) {
    // The sheet opens on 一般, as the font test below expects, so beginning with another tab makes
    // each of the four a real change of selection.
    Outcome o = Termsim({"select", root_.string(), "設定", "108", tab});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(ScreenShows("[selected: " + tab + "]")) << tab;
  }
  Outcome none = Termsim({"select", root_.string(), "設定", "108", "無い"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no tab \"無い\""), std::string::npos) << none.err;
  // The notes scroll by their bar; they have no sideways bar.
  EXPECT_EQ(Termsim({"click", root_.string(), "設定", "1001:page-down"}).status, 0);
  EXPECT_EQ(Termsim({"click", root_.string(), "設定", "1001:down"}).status, 0);
  Outcome side = Termsim({"click", root_.string(), "設定", "1001:right"});
  EXPECT_EQ(side.status, 1);
  EXPECT_NE(side.err.find("shows no right part"), std::string::npos) << side.err;
  // The picture is drawn from the font file: no word of the built-in font.
  auto shot = work_ / "sheet.png";
  Outcome s = Termsim({"screen", root_.string(), shot.string()});
  ASSERT_EQ(s.status, 0) << s.err;
  // An empty error output shows that the font file was found: the next test gets a note here when
  // it is not.
  EXPECT_EQ(s.err, "");
  // TearDown removes work_ and the picture with it; with the variable set to an existing
  // directory, a copy outlives the test, replacing one from an earlier run.
  if (const char* keep = std::getenv("ORVIK_KEEP_SCREENS"))
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / "sheet.png",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(WindowCommands, ScreenSaysOnceWhenTheBuiltInFontDrawsTheText) {
  auto missing = (work_ / "no-such-font.ttf").string();
  ASSERT_TRUE(ce::Terminal(root_).UpdateConf([&](ce::TerminalConf& c) { c.Set("screen_font", missing); }));
  StartProbe("sheet");
  ASSERT_TRUE(WindowShown("\"設定\" class Dialog"));
  auto shot = work_ / "fallback.png";
  Outcome s = Termsim({"screen", root_.string(), shot.string()});
  ASSERT_EQ(s.status, 0) << s.err;
  std::string note = "built-in ASCII font";
  auto first = s.err.find(note);
  ASSERT_NE(first, std::string::npos) << s.err;
  EXPECT_EQ(s.err.find(note, first + 1), std::string::npos) << "said once: " << s.err;
  EXPECT_NE(s.err.find(missing), std::string::npos) << s.err;
  EXPECT_NE(s.out.find("[selected: 一般]"), std::string::npos) << "the listing is as ever";
  ce::operate::Image picture;
  std::string error;
  EXPECT_TRUE(ce::operate::ReadPng(shot, &picture, &error)) << error;
  // Without a picture the listing says nothing of fonts.
  EXPECT_EQ(Termsim({"screen", root_.string()}).err, "");
}

}  // namespace
