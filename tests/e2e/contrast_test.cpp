// Contrast operated as a person would, in a terminal made and started with
// the terminal tool: tabs chosen, arrows and gauges tapped and dragged, keys
// pressed, the window closed with OK or without. What the operator set is
// looked at where it lives: the display driver (`termsim status`, which also
// shows the dimming settings the driver took when BackLightChangeEvent was
// set, and how often it was) and its registry key (`termsim reg`); what the
// gauges show is looked at on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ce/board.h"
#include "ce/operate.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"

namespace {

using ce::test::RunningTool;
using ce::test::RunTool;
using ce::test::WaitUntil;

constexpr const char* kWindow = "ContrastSoundMuteProperties";
constexpr const char16_t* kWindowClass = u"ContrastSoundMuteProperties";
constexpr const char* kKey = "HKLM\\Drivers\\Display\\LX4410D2";
constexpr const char* kMissing = "<missing>";
constexpr std::uint32_t kPointerColour = 0x0050C8;  // the pointer's blue
constexpr std::uint32_t kBlockedColour = 0xDC0000;  // the hatching over blocked steps

class ContrastTest : public ::testing::Test {
 protected:
  ContrastTest() {
    EXPECT_EQ(Termsim({"init", Dir()}), 0);
    EXPECT_EQ(Termsim({"start", Dir()}), 0);
  }
  ~ContrastTest() override {
    program_.reset();
    Termsim({"stop", Dir()});
  }

  std::string Dir() const { return term_.Root().string(); }

  int Termsim(std::vector<std::string> args) {
    args.insert(args.begin(), "termsim");
    const auto r = RunTool(args, ce::test::InTerminal(term_.Root()));
    last_ = r.out + r.err;
    return r.status;
  }
  // A command on Contrast's window.
  void Do(const std::string& command, std::vector<std::string> args) {
    args.insert(args.begin(), {command, Dir(), kWindow});
    ASSERT_EQ(Termsim(args), 0) << command << ": " << last_;
  }
  void Key(const std::string& key) { ASSERT_EQ(Termsim({"key", Dir(), key}), 0) << last_; }
  void Tab(const std::string& text) { Do("select", {"108", text}); }

  void StartContrast() {
    program_ = std::make_unique<RunningTool>(std::vector<std::string>{"termsim", "run", Dir(), "Contrast"},
                                             ce::test::InTerminal(term_.Root()));
    ASSERT_NE(ce::operate::WaitForWindow(kWindowClass, u"", 20000), nullptr) << "Contrast shows no window";
  }
  // Contrast's exit code once it has ended.
  std::uint32_t Ended() {
    const auto r = program_->Wait(std::chrono::seconds(30));
    EXPECT_FALSE(r.timed_out) << "Contrast did not end";
    return r.code;
  }

  // The line of `termsim status` that starts with `what`, without it.
  std::string Status(const std::string& what) {
    if (Termsim({"status", Dir()}) != 0) return "<no status: " + last_ + ">";
    std::istringstream lines(last_);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(what, 0) == 0) return line.substr(what.size());
    return "<no line " + what + ">";
  }
  int Contrast() { return std::atoi(Status("display contrast: ").c_str()); }
  std::string Levels() { return Status("backlight levels: "); }
  int Announced() { return std::atoi(Status("BackLightChangeEvent: set ").c_str()); }
  // A value of the driver's key, or kMissing.
  std::string Reg(const std::string& value) {
    if (Termsim({"reg", Dir(), "get", kKey, value}) != 0) return kMissing;
    std::string v = last_;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
  }
  void SetReg(const std::string& value, const std::string& data) {
    ASSERT_EQ(Termsim({"reg", Dir(), "set", kKey, value, "REG_DWORD", data}), 0) << last_;
  }

  // The screen rectangle of a visible control of Contrast's window.
  std::optional<ce::RECT> Place(int id) {
    const ce::HWND window = ce::operate::WaitForWindow(kWindowClass, u"", 1000);
    const auto info = window ? ce::operate::DescribeWindow(window) : std::nullopt;
    if (info)
      for (const auto& c : info->controls)
        if (c.id == id && c.visible) return c.rect;
    return std::nullopt;
  }
  // The leftmost x of `colour` within a control on the screen, relative to
  // the control, or -1.
  int FirstColumnOf(int id, std::uint32_t colour) {
    const auto r = Place(id);
    if (!r) return -1;
    const auto screen = ce::operate::CaptureScreen();
    for (int x = r->left; x < r->right && x < screen.width; ++x)
      for (int y = r->top; y < r->bottom && y < screen.height; ++y)
        if (screen.At(x, y) == colour) return x - r->left;
    return -1;
  }
  // The screen's colour at (x, y) of a control, or -1.
  std::int64_t ColourIn(int id, int x, int y) {
    const auto r = Place(id);
    if (!r) return -1;
    const auto screen = ce::operate::CaptureScreen();
    if (r->left + x >= screen.width || r->top + y >= screen.height) return -1;
    return screen.At(r->left + x, r->top + y);
  }
  // The step a gauge shows (by where its pointer is), or -1.
  int Shown(int gauge_id) {
    const int x = FirstColumnOf(gauge_id, kPointerColour);
    return x < 0 ? -1 : (x - 9) / 10;
  }
  // Whether a backlight gauge shows blocked top steps.
  bool Blocked(int gauge_id) { return FirstColumnOf(gauge_id, kBlockedColour) >= 0; }
  ::testing::AssertionResult Shows(int gauge_id, int step) {
    return WaitUntil([&] { return Shown(gauge_id) == step; },
                     "gauge " + std::to_string(gauge_id) + " shows step " + std::to_string(step));
  }
  // The control with the focus, by id.
  int Focused() {
    const ce::HWND window = ce::operate::WaitForWindow(kWindowClass, u"", 1000);
    const auto info = window ? ce::operate::DescribeWindow(window) : std::nullopt;
    if (info)
      for (const auto& c : info->controls)
        if (c.focused) return c.id;
    return 0;
  }
  bool Enabled(int id) {
    const ce::HWND window = ce::operate::WaitForWindow(kWindowClass, u"", 1000);
    const auto info = window ? ce::operate::DescribeWindow(window) : std::nullopt;
    if (info)
      for (const auto& c : info->controls)
        if (c.id == id) return c.enabled;
    return false;
  }

  ce::test::TempTerminal term_;
  std::unique_ptr<RunningTool> program_;
  std::string last_;
};

#define WAIT_FOR(expr, expected) \
  ASSERT_TRUE(WaitUntil([&] { return (expr) == (expected); }, #expr " is " #expected)) << #expr " is " << (expr)

TEST_F(ContrastTest, TheContrastPageSetsTheDriverAtOnceAndCloseWithoutOkPutsItBack) {
  ASSERT_EQ(Contrast(), 4) << "a new terminal's contrast";
  const int announced = Announced();
  StartContrast();
  ASSERT_TRUE(Shows(116, 4));
  // The gauge has the focus: the arrow keys step it.
  Key("RIGHT");
  WAIT_FOR(Contrast(), 3);
  Key("LEFT");
  Key("LEFT");
  WAIT_FOR(Contrast(), 5);
  ASSERT_TRUE(Shows(116, 3));
  // Dragging the pointer far right stops at the last step.
  Do("drag", {"116", "45,20", "120,22", "200,22"});
  WAIT_FOR(Contrast(), 0);
  ASSERT_TRUE(Shows(116, 8));
  Do("click", {"112"});  // already at the end
  Do("click", {"116@20,20"});  // left of the pointer: one step down
  WAIT_FOR(Contrast(), 1);
  Do("click", {"111"});
  WAIT_FOR(Contrast(), 2);
  // A change from the keypad shows on the gauge.
  ce::board::Board::Of(term_.Root())->Change([](ce::board::BoardState& s) { s.display_contrast = 7; });
  ASSERT_TRUE(Shows(116, 1));
  // TAB runs along the page's ring: gauge, right arrow, tab control, left arrow.
  Do("click", {"116@20,5"});  // takes the focus, outside the track
  WAIT_FOR(Focused(), 116);
  Key("TAB");
  WAIT_FOR(Focused(), 112);
  Key("TAB");
  WAIT_FOR(Focused(), 108);
  Key("TAB");
  WAIT_FOR(Focused(), 111);
  ASSERT_EQ(Contrast(), 7) << "the click beside the track changed nothing";

  Do("click", {"close"});
  EXPECT_EQ(Ended(), 0u);
  EXPECT_EQ(Contrast(), 4);
  // Closing without OK announces the settings put back, though none changed.
  WAIT_FOR(Announced(), announced + 1);
}

TEST_F(ContrastTest, TheBatteryPageKeepsTheDimLevelBelowTheLevelAndOkKeepsEverything) {
  ASSERT_EQ(Levels(), "6 on battery, 8 on external power (0..8)");
  ASSERT_EQ(Reg("BatteryDispLedDim"), "2");
  StartContrast();
  Tab("明るさ(バッテリ)");
  ASSERT_TRUE(Shows(131, 6));
  ASSERT_TRUE(Shows(132, 2));
  const int announced = Announced();
  Do("click", {"143"});
  WAIT_FOR(Levels(), "7 on battery, 8 on external power (0..8)");
  // Dragged down below the dim level: the dim pointer follows on release.
  Do("drag", {"131", "85,20", "40,20", "20,20"});
  WAIT_FOR(Levels(), "1 on battery, 8 on external power (0..8)");
  ASSERT_TRUE(Shows(132, 0));
  WAIT_FOR(Reg("BatteryDispLedDim"), std::string("0"));
  WAIT_FOR(Announced(), announced + 1);
  Do("click", {"144"});  // the dim level cannot reach the battery level
  Do("click", {"143"});
  WAIT_FOR(Levels(), "2 on battery, 8 on external power (0..8)");
  Do("click", {"144"});
  ASSERT_TRUE(Shows(132, 1));
  WAIT_FOR(Reg("BatteryDispLedDim"), std::string("1"));
  WAIT_FOR(Status("automatic dimming: "), "on, to level 1 after 30 s");
  Do("click", {"143"});
  WAIT_FOR(Levels(), "3 on battery, 8 on external power (0..8)");
  Do("click", {"144"});
  WAIT_FOR(Reg("BatteryDispLedDim"), std::string("2"));
  ASSERT_TRUE(Shows(132, 2));
  // The finger cannot drag the dim pointer up to the battery level or past it.
  Do("drag", {"132", "35,20", "58,20"});
  // The keys step over the dim gauge's whole scale: up to the battery level.
  Do("click", {"132@5,5"});  // focus, outside the track
  Key("RIGHT");
  WAIT_FOR(Reg("BatteryDispLedDim"), std::string("3"));
  ASSERT_TRUE(Shows(132, 3));
  Key("LEFT");
  WAIT_FOR(Reg("BatteryDispLedDim"), std::string("2"));
  ASSERT_TRUE(Shows(132, 2));
  // A key on the battery gauge leaves the dim level where it is, even when
  // the battery level comes down to it.
  Do("click", {"131@5,5"});
  Key("LEFT");
  WAIT_FOR(Levels(), "2 on battery, 8 on external power (0..8)");
  ASSERT_TRUE(Shows(131, 2));

  // The drag, the two dim arrows, the two dim keys.
  WAIT_FOR(Announced(), announced + 5);

  Do("click", {"ok"});
  EXPECT_EQ(Ended(), 0u);
  EXPECT_EQ(Levels(), "2 on battery, 8 on external power (0..8)");
  EXPECT_EQ(Reg("BatteryDispLedDim"), "2");
  EXPECT_EQ(Announced(), announced + 5) << "OK puts nothing back";
  // The driver keeps its levels across the terminal's restart.
  ASSERT_EQ(Termsim({"stop", Dir()}), 0);
  ASSERT_EQ(Termsim({"start", Dir()}), 0);
  EXPECT_EQ(Levels(), "2 on battery, 8 on external power (0..8)");
}

TEST_F(ContrastTest, ARaisedSensorLevelCapsWhatTheGaugesShowWhileTheDriverKeepsTheLevel) {
  StartContrast();
  Tab("明るさ(外部電源)");
  ASSERT_TRUE(Shows(165, 8));
  SetReg("DispSensorLevel", "1");
  ASSERT_TRUE(Shows(165, 7));
  ASSERT_TRUE(Blocked(165));
  Do("click", {"143"});
  Do("click", {"141"});
  WAIT_FOR(Levels(), "6 on battery, 6 on external power (0..8)");
  ASSERT_TRUE(Shows(165, 6));
  Do("click", {"143"});
  WAIT_FOR(Levels(), "6 on battery, 7 on external power (0..8)");
  Do("click", {"143"});  // 7 is the limit at sensor level 1
  SetReg("DispSensorLevel", "0");
  ASSERT_TRUE(WaitUntil([&] { return !Blocked(165); }, "the gauge shows no blocked steps"));
  ASSERT_EQ(Levels(), "6 on battery, 7 on external power (0..8)");
  Do("click", {"143"});
  WAIT_FOR(Levels(), "6 on battery, 8 on external power (0..8)");
  ASSERT_TRUE(Shows(165, 8));

  // A sensor level the driver does not know counts as its highest.
  SetReg("DispSensorLevel", "7");
  ASSERT_TRUE(Shows(165, 5));
  Do("click", {"165@5,5"});  // the focus, outside the track
  Do("click", {"165@75,20"});  // right of the pointer, on a blocked step
  Do("drag", {"165", "65,20", "200,20"});
  ASSERT_EQ(Levels(), "6 on battery, 8 on external power (0..8)") << "the driver keeps the level";
  // A key steps onto a blocked level and sends it to the driver; the page's
  // next look shows the capped level again.
  Key("RIGHT");
  WAIT_FOR(Levels(), "6 on battery, 6 on external power (0..8)");
  ASSERT_TRUE(Shows(165, 5));
  Do("click", {"141"});
  WAIT_FOR(Levels(), "6 on battery, 4 on external power (0..8)");
  ASSERT_TRUE(Shows(165, 4));
  Do("click", {"165@5,5"});
  Key("RIGHT");
  WAIT_FOR(Levels(), "6 on battery, 5 on external power (0..8)");
  Key("RIGHT");
  WAIT_FOR(Levels(), "6 on battery, 6 on external power (0..8)");
  ASSERT_TRUE(Shows(165, 5));
  Do("click", {"165@20,20"});  // left of the pointer
  WAIT_FOR(Levels(), "6 on battery, 4 on external power (0..8)");

  // The battery page under the same cap.
  Tab("明るさ(バッテリ)");
  ASSERT_TRUE(Shows(131, 5));
  SetReg("DispSensorLevel", "0");
  ASSERT_TRUE(Shows(131, 6));
  Do("click", {"close"});
  EXPECT_EQ(Ended(), 0u);
  EXPECT_EQ(Levels(), "6 on battery, 8 on external power (0..8)");
}

TEST_F(ContrastTest, TheDimmingPageWritesEachChangeAndCloseWithoutOkPutsEveryValueBack) {
  const std::vector<std::pair<std::string, std::string>> start = {
      {"BatteryDispLedDim", "2"}, {"BatteryEnableDim", "1"}, {"BatteryTimeout", "30"},  {"ACOffTime", "60"},
      {"BatteryOffTime", "60"},   {"BatteryEnableOff", "0"}, {"ACEnableOff", "0"},
  };
  for (const auto& [name, value] : start) ASSERT_EQ(Reg(name), value) << name;
  StartContrast();
  Tab("ﾊﾞｯｸﾗｲﾄ");
  const int announced = Announced();
  WAIT_FOR(Enabled(159), false);  // no switch-off is on
  ASSERT_TRUE(Enabled(158));
  // The combo lies inside box 121, which is made after it and so lies below
  // it: the combo's white face shows.
  WAIT_FOR(ColourIn(158, 2, 2), 0xFFFFFF);
  Do("click", {"121"});
  WAIT_FOR(Reg("BatteryEnableDim"), std::string("0"));
  WAIT_FOR(Enabled(158), false);
  EXPECT_EQ(Reg("BatteryTimeout"), "30");
  WAIT_FOR(Status("automatic dimming: "), "off, to level 2 after 30 s");
  Key("SPACE");  // the box has the focus
  WAIT_FOR(Reg("BatteryEnableDim"), std::string("1"));
  Do("select", {"158", "1分"});
  WAIT_FOR(Reg("BatteryTimeout"), std::string("60"));
  Do("click", {"156"});
  WAIT_FOR(Reg("BatteryEnableOff"), std::string("1"));
  WAIT_FOR(Enabled(159), true);
  Do("select", {"159", "2分"});
  WAIT_FOR(Reg("ACOffTime"), std::string("120"));
  EXPECT_EQ(Reg("BatteryOffTime"), "120");
  Do("click", {"170"});
  WAIT_FOR(Reg("ACEnableOff"), std::string("1"));
  Do("click", {"156"});
  WAIT_FOR(Reg("BatteryEnableOff"), std::string("0"));
  EXPECT_TRUE(Enabled(159)) << "switch-off on external power is still on";
  WAIT_FOR(Status("automatic switch-off: "), "after 120 s, on battery: off, on external power: on");
  EXPECT_EQ(Status("automatic dimming: "), "on, to level 2 after 60 s");
  // A finger that leaves the box before it lifts changes nothing; one that
  // comes back does.
  const int before = Announced();
  Do("drag", {"121", "5,8", "300,8"});
  Do("drag", {"121", "5,8", "300,8", "8,8"});
  WAIT_FOR(Reg("BatteryEnableDim"), std::string("0"));
  WAIT_FOR(Announced(), before + 1);
  // Leaving the tab and coming back shows the flags as last set.
  Tab("ｺﾝﾄﾗｽﾄ");
  Tab("ﾊﾞｯｸﾗｲﾄ");
  WAIT_FOR(Enabled(158), false);
  EXPECT_TRUE(Enabled(159));
  EXPECT_GT(Announced(), announced);

  Do("click", {"close"});
  EXPECT_EQ(Ended(), 0u);
  for (const auto& [name, value] : start) EXPECT_EQ(Reg(name), value) << name;
  WAIT_FOR(Status("automatic dimming: "), "on, to level 2 after 30 s");
  EXPECT_EQ(Status("automatic switch-off: "), "after 60 s, on battery: off, on external power: off");
}

TEST_F(ContrastTest, SwitchOffOnExternalPowerComesWithATimeAndValuesMissingAtStartAreWrittenAsTheyWereRead) {
  ASSERT_EQ(Termsim({"reg", Dir(), "del", kKey, "ACOffTime"}), 0);
  ASSERT_EQ(Termsim({"reg", Dir(), "del", kKey, "BatteryOffTime"}), 0);
  ASSERT_EQ(Termsim({"reg", Dir(), "del", kKey, "ACEnableOff"}), 0);
  StartContrast();
  Tab("ﾊﾞｯｸﾗｲﾄ");
  Do("click", {"170"});
  WAIT_FOR(Reg("ACEnableOff"), std::string("1"));
  EXPECT_EQ(Reg("ACOffTime"), "5") << "the time shown goes with it";
  EXPECT_EQ(Reg("BatteryOffTime"), "5");
  Do("click", {"close"});
  EXPECT_EQ(Ended(), 0u);
  // Missing at start, read as 0 seconds and off: written so.
  EXPECT_EQ(Reg("ACOffTime"), "0");
  EXPECT_EQ(Reg("BatteryOffTime"), "0");
  EXPECT_EQ(Reg("ACEnableOff"), "0");
  EXPECT_EQ(Reg("BatteryEnableOff"), "0");
}

TEST_F(ContrastTest, ReturnEndsTheProgramKeepingTheChangesAndASecondStartBringsTheFirstForward) {
  StartContrast();
  RunningTool second({"termsim", "run", Dir(), "Contrast"}, ce::test::InTerminal(term_.Root()));
  const auto r = second.Wait(std::chrono::seconds(30));
  EXPECT_EQ(r.code, 0u) << r;
  Tab("明るさ(外部電源)");
  Key("LEFT");
  WAIT_FOR(Levels(), "6 on battery, 7 on external power (0..8)");
  const int announced = Announced();
  Key("ENTER");
  EXPECT_EQ(Ended(), 0u);
  EXPECT_EQ(Levels(), "6 on battery, 7 on external power (0..8)");
  EXPECT_EQ(Announced(), announced) << "nothing was put back";
}

}  // namespace
