// A tour of a program's screens as an operator takes it: a terminal made and
// started with the terminal tool, the program started in it with `termsim
// run`, its windows, pages, menus and message boxes opened with `click`,
// `select`, `key`, `tray` and `answer`, and each screen saved as a PNG
// (`termsim screen DIR FILE.png`) into one folder: ORVIK_SCREENS_OUT when set
// (`scripts/screens OUT_DIR`), else a folder of the test's own that goes with
// it. At the end of each tour no control may have drawn its text cut off
// (ce/cut_texts.h).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ce/operate.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"

namespace screens {

// The folder the screens go to, made when first asked for.
const std::filesystem::path& ScreensFolder();

// One terminal, made and started.
class TourTerminal {
 public:
  TourTerminal();   // termsim init and start
  ~TourTerminal();  // termsim stop

  const std::filesystem::path& Root() const { return temp_.Root(); }
  std::string Dir() const { return Root().string(); }
  std::filesystem::path Files() const { return temp_.Files(); }

  // `termsim COMMAND DIR ARGS...`.
  ce::test::ToolResult Tool(const std::string& command, std::vector<std::string> args = {}) const;
  // The same, failing the test unless it exits 0; its output.
  std::string Must(const std::string& command, std::vector<std::string> args = {}) const;
  // A line of terminal.conf.
  void SetConf(const std::string& key, const std::string& value) const { temp_.SetConf(key, value); }
  // A value of HKCU\Software\ORVIK\KIRP.
  void SetTransferSetting(const std::string& name, int value) const;

  // A program of the set started with `termsim run`, left running.
  std::unique_ptr<ce::test::RunningTool> Run(const std::string& program, std::vector<std::string> args = {}) const;

  // The terminal's windows as the operator reads them (`termsim screen`).
  std::vector<ce::operate::WindowInfo> Windows() const;
  // The visible top-level window with this title or class (the topmost).
  std::optional<ce::operate::WindowInfo> Window(const std::string& title) const;
  // A visible control of that window (a property sheet's page in front has
  // the ids of its page).
  std::optional<ce::operate::ControlInfo> Control(const std::string& title, int id) const;
  std::string TextOf(const std::string& title, int id) const;
  // Waits until the screen shows a window with this title.
  ::testing::AssertionResult Shows(const std::string& title,
                                   std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // Waits until that window's control `id` shows `text`.
  ::testing::AssertionResult ShowsText(const std::string& title, int id, const std::string& text,
                                       std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // Waits until a shown window has this text as its title or a control's
  // text (a message box's text).
  ::testing::AssertionResult Says(const std::string& text,
                                  std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // Waits until a message box shows.
  ::testing::AssertionResult ShowsMessageBox(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // Waits until the taskbar shows an icon with this tip.
  ::testing::AssertionResult ShowsIcon(const std::string& tip) const;
  // Waits until no window with this title or class is shown.
  ::testing::AssertionResult Gone(const std::string& title,
                                  std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  // Saves the screen as ScreensFolder()/NAME.png.
  void Shot(const std::string& name) const;
  // The texts recorded cut off in this terminal.
  std::vector<std::string> CutTexts() const;

 private:
  ce::test::TempTerminal temp_;
};

// A tour of one terminal: the cut texts are looked at when it ends.
class ScreenTour : public ::testing::Test {
 protected:
  void TearDown() override;

  // Screens are named PROGRAM-NN-WHAT, numbered in the order they are taken.
  void Shot(const std::string& what) { Shot(term, what); }
  void Shot(const TourTerminal& t, const std::string& what);
  // Taps a control of a window that ends the program, and waits for its end.
  void EndWith(ce::test::RunningTool& running, const std::string& window, const std::string& control);
  // Opens the command bar's menu `index` of a window, saves the screen with
  // it, and closes it again.
  void ShotMenu(const std::string& window, int index, const std::string& what);

  std::string program;  // the name the screens start with
  TourTerminal term;
  std::vector<const TourTerminal*> others;  // further terminals of the tour
};

}  // namespace screens
