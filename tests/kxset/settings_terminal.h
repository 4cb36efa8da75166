// A running terminal as an operator has it for KXSet: made and started with
// the terminal tool, KXSet started in it as a process, its sheet's pages
// chosen, tapped and typed into with the tool, its messages answered, and
// what it saved read back: the settings file, the library's values once a
// program loads that file, and the wake-up mask.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"

namespace kxset_e2e {

class SettingsTerminal : public ::testing::Test {
 protected:
  void SetUp() override;     // termsim init and start
  void TearDown() override;  // termsim stop, and whatever still runs in the terminal ends

  // `termsim COMMAND DIR ARGS...`.
  ce::test::ToolResult Tool(const std::string& command, std::vector<std::string> args = {}) const;
  // The same, failing the test unless it exits 0; its output.
  std::string Must(const std::string& command, std::vector<std::string> args = {}) const;

  // \FlashDisk\ORVIK\KXSet.ini on the host.
  std::filesystem::path SettingsFile() const;
  void WriteSettings(const std::string& text) const;
  std::string ReadSettings() const;  // "<none>" when there is no file
  // The files of \FlashDisk\ORVIK, by name.
  std::vector<std::string> SettingsFolder() const;

  // KXSet started; waits for its sheet when `sheet`.
  std::unique_ptr<ce::test::RunningTool> Start(bool sheet = true);
  void WaitForSheet() const;
  // Whether the screen's window line that holds `window` says it is in front.
  bool InFront(const std::string& window) const;
  // The sheet's page with that tab title in front.
  void Page(const std::string& title) const;
  // A tap on a control of the sheet ("1400", "ok", "close", "1301@5,3").
  void Tap(const std::string& control) const;
  void Tap(int id) const { Tap(std::to_string(id)); }
  // An item of a list (combo box) of the page in front.
  void Choose(int id, const std::string& item) const;
  // Types into edit `id` of the page in front in place of what it holds.
  void Enter(int id, const std::string& text) const;
  // One arrow of up-down `id` tapped `times` times.
  void StepUp(int id, int times = 1) const;
  void StepDown(int id, int times = 1) const;

  // The line of the sheet's control `id` on the page in front (hidden
  // controls of other pages left out); empty when there is none.
  std::string Control(int id) const;
  bool IsChecked(int id) const;
  bool IsShown(int id) const;
  bool IsEnabled(int id) const;
  std::string Selected(int id) const;  // a list's chosen item; "" with none
  std::string TextOf(int id) const;    // a control's text
  int Position(int id) const;          // an up-down's position

  // Waits for a message box holding `text` in front and presses `button`.
  ::testing::AssertionResult AnswerMessage(const std::string& text, const std::string& button = "OK") const;
  // Waits for KXSet to end; its exit code (-1 when it did not end).
  int Finish();
  // OK (Cancel) in the sheet, then the end of KXSet.
  int Ok();
  int Cancel();

  // What the library holds once a program has loaded the settings file: one
  // line per setting ("Code39 1 1 48 | 0 0 0 0").
  std::string LibraryValues() const;
  std::string LibraryLine(const std::string& name) const;
  // The system library's wake-up mask.
  std::uint32_t WakeMask() const;
  void SetWakeMask(std::uint32_t mask) const;

  ce::test::TempTerminal term;
  std::string dir = term.Root().string();
  std::unique_ptr<ce::test::RunningTool> kxset;
};

// "key=value" of [section] in a settings file's text; "<none>" when missing.
std::string SettingOf(const std::string& file, const std::string& section, const std::string& key);
// How often a text occurs in another.
int Count(const std::string& haystack, const std::string& needle);

}  // namespace kxset_e2e
