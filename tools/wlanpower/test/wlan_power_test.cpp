// WlanPower in a running terminal, operated as a person would: started with
// `termsim run`, its dialog read with `termsim screen` and tapped with
// `termsim click`, the registry read with `termsim reg` and the card in slot 0
// with `termsim status`.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"

namespace {

using ce::test::RunningTool;
using ce::test::RunTool;
using ce::test::ToolResult;
using ce::test::WaitUntil;

// Each card key names its driver in Prefix, Miniport and Dll: the tests expect NETWLAN under the
// Intel key and GWCF under both TICO keys.
constexpr const char* kIntelKey = "HKLM\\Drivers\\PCMCIA\\Intel-PRO/Wireless_LAN_PC_Card-82da";
constexpr const char* kTicoKey = "HKLM\\Drivers\\PCMCIA\\TICO-TICO_Wireless_LAN_CF_Card-CB96";
constexpr const char* kGigawaveKey = "HKLM\\Drivers\\PCMCIA\\TICO-GIGAWAVE_Wireless_LAN_CF_Card-90CD";
constexpr const char* kNetwlanParms = "HKLM\\Comm\\NETWLAN1\\Parms";
constexpr const char* kGwcfParms = "HKLM\\Comm\\GWCF1\\Parms";
// The last part of kTicoKey, as the status line prints it for the card in slot 0.
constexpr const char* kTicoCard = "TICO-TICO_Wireless_LAN_CF_Card-CB96";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A fixture that drives one terminal in dir_ through termsim commands. A test calls StartTerminal
// first, then either Run for a whole pass through the dialog, or Open, Click and Close when it has
// to look at the dialog in between; Reg, CardKey and Slot0 read back what the pass left behind.
class WlanPowerTest : public ::testing::Test {
 protected:
  // A terminal made with `termsim init` (after `conf` is written) and started.
  void StartTerminal(const std::vector<std::pair<std::string, std::string>>& conf = {}) {
    for (const auto& [key, value] : conf) term_.SetConf(key, value);
    const ToolResult init = Termsim({"init", dir_});
    ASSERT_EQ(init.status, 0) << init;
    const ToolResult start = Termsim({"start", dir_});
    ASSERT_EQ(start.status, 0) << start;
    // A failed ASSERT_EQ above returns from this helper, so started_ stays false and TearDown
    // sends no stop.
    started_ = true;
  }
  // Runs before the members are destroyed, so the terminal is stopped while term_ still exists.
  void TearDown() override {
    if (started_) Termsim({"stop", dir_});
  }

  static ToolResult Termsim(std::vector<std::string> args) {
    args.insert(args.begin(), "termsim");
    return RunTool(args);
  }
  std::string Reg(const std::string& key, const std::string& value) const {
    const ToolResult r = Termsim({"reg", dir_, "get", key, value});
    // A marker instead of an empty string keeps a value that cannot be read apart from one that is
    // there but blank.
    if (r.status != 0) return "<missing>";
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The three values of a card key, "Prefix/Miniport/Dll".
  std::string CardKey(const std::string& key) const {
    // Three blank values give "//"; a deleted key gives "<missing>/<missing>/<missing>", so the
    // two cannot be confused.
    return Reg(key, "Prefix") + "/" + Reg(key, "Miniport") + "/" + Reg(key, "Dll");
  }
  std::string Slot0() const {
    const std::string status = Termsim({"status", dir_}).out;
    const auto at = status.find("card slot 0: ");
    if (at == std::string::npos) return "<no card slot line> " + status;
    // The label is 13 characters long. For "card slot 0: empty" at position 0 the newline is at
    // 18, and 18 - 0 - 13 = 5 characters, "empty", are returned.
    return status.substr(at + 13, status.find('\n', at) - at - 13);
  }
  std::string Screen() const { return Termsim({"screen", dir_}).out; }
  // The dialog is shown once its start is done.
  bool DialogShown() const {
    // The main window has the same title, so the class is part of the search. Only the rest of
    // that one line is looked at, as " hidden" may stand on the line of another window.
    const std::string screen = Screen();
    const auto at = screen.find("\"Set WLAN Power\" class Dialog");
    return at != std::string::npos && !Contains(screen.substr(at, screen.find('\n', at) - at), " hidden");
  }

  // WlanPower started, its dialog on the screen.
  std::unique_ptr<RunningTool> Open() {
    // The program runs on while further termsim commands read and click its dialog; the caller
    // holds it and hands it to Close.
    auto tool = std::make_unique<RunningTool>(std::vector<std::string>{"termsim", "run", dir_, "WlanPower"});
    EXPECT_TRUE(WaitUntil([&] { return DialogShown(); }, "the dialog shows"));
    return tool;
  }
  void Click(const std::string& control) const {
    const ToolResult r = Termsim({"click", dir_, "Dialog", control});
    EXPECT_EQ(r.status, 0) << "click " << control << ": " << r;
  }
  // The dialog closed by `button` (1 OK, 2 Cancel); the program's exit status.
  int Close(RunningTool& tool, const std::string& button) const {
    // The click has to come before the wait, as the program ends only when its dialog is closed.
    Click(button);
    const ToolResult r = tool.Wait();
    EXPECT_FALSE(r.timed_out);
    return r.status;
  }
  // One run: the level chosen (or none), the box set as asked, OK.
  void Run(int level, bool use_card) {
    auto tool = Open();
    // The level buttons have the ids 1003 to 1008, so level 2 is 1005. A negative level clicks
    // none and keeps the one the dialog started on.
    if (level >= 0) Click(std::to_string(1003 + level));
    // A click toggles the box, so it is clicked only when it differs from what is asked.
    if (Checked(Screen(), 1010) != use_card) Click("1010");
    EXPECT_EQ(Close(*tool, "1"), 0);
  }
  // Whether control `id` of the dialog shows a check mark.
  static bool Checked(const std::string& screen, int id) {
    // With BUTTON behind the number, id 1 does not match the line of id 1010. A control that is
    // not found counts as unchecked.
    const auto at = screen.find("id " + std::to_string(id) + " BUTTON");
    if (at == std::string::npos) return false;
    const std::string line = screen.substr(at, screen.find('\n', at) - at);
    return Contains(line, "[checked");
  }

  ce::test::TempTerminal term_;
  // Initialized from term_, which therefore has to be declared before it.
  std::string dir_ = term_.Root().string();
  bool started_ = false;
};

TEST_F(WlanPowerTest, ANewTerminalShowsLevelOneAndTheCardInUse) {
  StartTerminal();
  // Level 1 stands as PowerIndex 1 for one driver and PSMode 2 for the other; later tests compare
  // with these starting values.
  EXPECT_EQ(Reg(kNetwlanParms, "PowerIndex"), "1");
  EXPECT_EQ(Reg(kGwcfParms, "PSMode"), "2");
  EXPECT_EQ(CardKey(kIntelKey), "NDS/NETWLAN/NDIS.DLL");
  EXPECT_EQ(CardKey(kTicoKey), "NDS/GWCF/NDIS.DLL");
  EXPECT_EQ(CardKey(kGigawaveKey), "NDS/GWCF/NDIS.DLL");
  // The start of the terminal is the first detection; later tests count on from it.
  EXPECT_EQ(Slot0(), std::string(kTicoCard) + ", in service, driver GWCF loaded (detected 1 time)");

  auto tool = Open();
  const std::string screen = Screen();
  for (const char* line :
       {"id -1 STATIC \"無線LAN電源モード\"", "id 1003 BUTTON \"LEVEL 0 : 省電力無効\"",
        "id 1004 BUTTON \"LEVEL 1 : 省電力有効\" [checked", "id 1005 BUTTON \"LEVEL 2\"", "id 1006 BUTTON \"LEVEL 3\"",
        "id 1007 BUTTON \"LEVEL 4\"", "id 1008 BUTTON \"LEVEL 5 : 最省電力\"",
        "id 1010 BUTTON \"無線LANを使用する\" [checked", "id 1 BUTTON \"OK\"", "id 2 BUTTON \"Cancel\""}) {
    EXPECT_TRUE(Contains(screen, line)) << line << "\n" << screen;
  }
  // 1004 is left out, being the one level button that is checked.
  for (int id : {1003, 1005, 1006, 1007, 1008}) EXPECT_FALSE(Checked(screen, id)) << id;
  // The main window behind it is never shown.
  EXPECT_TRUE(Contains(screen, "\"Set WLAN Power\" class Set WLAN Power")) << screen;
  EXPECT_EQ(Close(*tool, "2"), 0);
}

TEST_F(WlanPowerTest, EachLevelIsWrittenForBothDriversAndTheCardInUseIsCycled) {
  StartTerminal();
  struct Case {
    int level;
    // The PSMode expected for the level: "1" for level 0 (no power saving), "2" for every level
    // above it.
    const char* psmode;
  };
  // Counted along with the runs, which share one terminal: 2 after level 0, 7 after level 5.
  int detections = 1;
  for (const Case c : {Case{0, "1"}, Case{1, "2"}, Case{2, "2"}, Case{3, "2"}, Case{4, "2"}, Case{5, "2"}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // The box is already checked here, so Run leaves it alone and OK by itself must cycle the
    // card.
    Run(c.level, true);
    EXPECT_EQ(Reg(kNetwlanParms, "PowerIndex"), std::to_string(c.level));
    EXPECT_EQ(Reg(kGwcfParms, "PSMode"), c.psmode);
    // Out of service and back: the card is detected anew with its driver.
    ++detections;
    EXPECT_EQ(Slot0(), std::string(kTicoCard) + ", in service, driver GWCF loaded (detected " +
                           std::to_string(detections) + " times)");
    EXPECT_EQ(CardKey(kIntelKey), "NDS/NETWLAN/NDIS.DLL");
  }
  // The dialog starts on the level last written.
  auto tool = Open();
  // 1008 is 1003 + 5, the last level of the loop.
  EXPECT_TRUE(Checked(Screen(), 1008));
  EXPECT_EQ(Close(*tool, "2"), 0);
}

TEST_F(WlanPowerTest, TheCardSwitchedOffAndOnAgain) {
  StartTerminal();
  // The level is written although the card is switched off in the same run.
  Run(2, false);
  EXPECT_EQ(Slot0(), std::string(kTicoCard) + ", out of service");
  // All three card keys are blanked, not just that of the card in the slot; their values stay in
  // place, empty.
  for (const char* key : {kIntelKey, kTicoKey, kGigawaveKey}) EXPECT_EQ(CardKey(key), "//") << key;
  EXPECT_EQ(Reg(kNetwlanParms, "PowerIndex"), "2");

  // Out of service, the box starts unchecked; checked, OK names the drivers
  // again and the card comes back with its driver.
  auto tool = Open();
  EXPECT_FALSE(Checked(Screen(), 1010));
  Click("1010");
  EXPECT_EQ(Close(*tool, "1"), 0);
  EXPECT_EQ(CardKey(kIntelKey), "NDS/NETWLAN/NDIS.DLL");
  EXPECT_EQ(CardKey(kTicoKey), "NDS/GWCF/NDIS.DLL");
  EXPECT_EQ(CardKey(kGigawaveKey), "NDS/GWCF/NDIS.DLL");
  // Going out of service adds no detection, so the count goes from 1 to 2 only on the return.
  EXPECT_EQ(Slot0(), std::string(kTicoCard) + ", in service, driver GWCF loaded (detected 2 times)");
  EXPECT_EQ(Reg(kNetwlanParms, "PowerIndex"), "2") << "the level it started on";
}

TEST_F(WlanPowerTest, AnIntelKeyBlankAtTheStartLeavesTheBoxUncheckedAndCheckingItEnablesTheCard) {
  StartTerminal();
  // One blank value under the Intel key is enough to leave the box unchecked, although the card in
  // slot 0 is a TICO one.
  ASSERT_EQ(Termsim({"reg", dir_, "set", kIntelKey, "Prefix", "REG_SZ", ""}).status, 0);
  auto tool = Open();
  EXPECT_FALSE(Checked(Screen(), 1010));
  Click("1010");
  EXPECT_EQ(Close(*tool, "1"), 0);
  EXPECT_EQ(CardKey(kIntelKey), "NDS/NETWLAN/NDIS.DLL");
  EXPECT_EQ(Slot0(), std::string(kTicoCard) + ", in service, driver GWCF loaded (detected 2 times)");
}

TEST_F(WlanPowerTest, CancelWritesNothing) {
  StartTerminal();
  auto tool = Open();
  // Level 4 is chosen and the box unchecked, so both differ from the start and an OK would have
  // changed every value read below.
  Click("1007");
  Click("1010");
  EXPECT_EQ(Close(*tool, "2"), 0);
  EXPECT_EQ(Reg(kNetwlanParms, "PowerIndex"), "1");
  EXPECT_EQ(Reg(kGwcfParms, "PSMode"), "2");
  EXPECT_EQ(CardKey(kIntelKey), "NDS/NETWLAN/NDIS.DLL");
  EXPECT_EQ(Slot0(), std::string(kTicoCard) + ", in service, driver GWCF loaded (detected 1 time)");
}

TEST_F(WlanPowerTest, AMissingOrForeignPowerIndexIsReportedAndOkWritesLevelOne) {
  StartTerminal();
  struct Case {
    const char* what;
    // The arguments that follow `reg` and the terminal's directory.
    std::vector<std::string> change;
  };
  const std::vector<std::string> reg = {"reg", dir_};
  // The cases share one terminal: the OK that ends each one writes PowerIndex again, so the next
  // starts with the value in place. A text "3" counts as foreign though its digit would be a valid
  // level.
  for (const Case& c : {Case{"missing", {"del", kNetwlanParms, "PowerIndex"}},
                        Case{"text", {"set", kNetwlanParms, "PowerIndex", "REG_SZ", "3"}},
                        Case{"the Parms key missing", {"del", "HKLM\\Comm\\NETWLAN1"}}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = reg;
    args.insert(args.end(), c.change.begin(), c.change.end());
    ASSERT_EQ(Termsim(args).status, 0);
    // Open is not used, as it waits for the dialog, and here the error box comes first and must be
    // answered.
    auto tool = std::make_unique<RunningTool>(std::vector<std::string>{"termsim", "run", dir_, "WlanPower"});
    ASSERT_TRUE(WaitUntil([&] { return Contains(Screen(), "\"Error\" class MessageBox"); }, "the error box shows"));
    EXPECT_TRUE(Contains(Screen(), "\"Reg\"")) << Screen();
    ASSERT_EQ(Termsim({"answer", dir_, "OK"}).status, 0);
    ASSERT_TRUE(WaitUntil([&] { return DialogShown(); }, "the dialog shows"));
    const std::string screen = Screen();
    // No level is checked, so the level 1 read back below comes from OK itself and not from a
    // button.
    for (int id = 1003; id <= 1008; ++id) EXPECT_FALSE(Checked(screen, id)) << id;
    EXPECT_EQ(Close(*tool, "1"), 0);
    EXPECT_EQ(Reg(kNetwlanParms, "PowerIndex"), "1");
    EXPECT_EQ(Reg(kGwcfParms, "PSMode"), "2");
  }
}

TEST_F(WlanPowerTest, ASecondStartEndsAtOnceAndLeavesTheFirstAlone) {
  StartTerminal();
  auto first = Open();
  // Termsim returns when the program has ended, so a status of 0 here already shows that the
  // second start did not stay.
  const ToolResult second = Termsim({"run", dir_, "WlanPower"});
  EXPECT_EQ(second.status, 0) << second;
  EXPECT_TRUE(first->Running());
  const std::string screen = Screen();
  // The first and the last match at the same place mean that there is no second dialog.
  EXPECT_EQ(screen.find("class Dialog"), screen.rfind("class Dialog")) << "one dialog\n" << screen;
  EXPECT_EQ(Close(*first, "1"), 0);
  // The mutex went with the first instance: the next start shows its dialog.
  auto again = Open();
  EXPECT_EQ(Close(*again, "2"), 0);
}

TEST_F(WlanPowerTest, AMissingCardKeyIsPassedOverAndNotMade) {
  StartTerminal();
  ASSERT_EQ(Termsim({"reg", dir_, "del", kGigawaveKey}).status, 0);
  Run(3, false);
  EXPECT_EQ(CardKey(kIntelKey), "//");
  EXPECT_EQ(CardKey(kTicoKey), "//");
  // No level is clicked; this run only switches the card on again.
  Run(-1, true);
  EXPECT_EQ(CardKey(kIntelKey), "NDS/NETWLAN/NDIS.DLL");
  EXPECT_EQ(CardKey(kTicoKey), "NDS/GWCF/NDIS.DLL");
  // Asked without a value name, so the status tells whether the key itself exists.
  EXPECT_EQ(Termsim({"reg", dir_, "get", kGigawaveKey}).status, 1) << "the key is not made";
  EXPECT_EQ(Slot0(), std::string(kTicoCard) + ", in service, driver GWCF loaded (detected 2 times)");
}

TEST_F(WlanPowerTest, AnEmptySlotLeavesTheBoxUncheckedAndUseWritesTheKeys) {
  StartTerminal({{"card_slot0", "none"}});
  // Blanked so that the write of the key shows below, as a new terminal has it filled already.
  ASSERT_EQ(Termsim({"reg", dir_, "set", kIntelKey, "Prefix", "REG_SZ", ""}).status, 0);
  EXPECT_EQ(Slot0(), "empty");
  auto tool = Open();
  EXPECT_FALSE(Checked(Screen(), 1010));
  Click("1010");
  EXPECT_EQ(Close(*tool, "1"), 0);
  EXPECT_EQ(CardKey(kIntelKey), "NDS/NETWLAN/NDIS.DLL");
  // With no card to cycle the slot stays as it was, while the keys are written all the same.
  EXPECT_EQ(Slot0(), "empty");
}

}  // namespace
