// A running terminal as an operator has it for KXRead: made and started with
// the terminal tool, the editor and KXRead started in it as processes,
// pictures put before the imager, keys pressed, the screen, the clipboard
// and the devices read back through the tool.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"

namespace kxread_e2e {

std::filesystem::path Samples();
bool HaveSamples();
// The text a sample picture holds (its .txt beside it), UTF-8.
std::string SampleText(const std::string& picture);

class ReaderTerminal : public ::testing::Test {
 protected:
  void SetUp() override;     // termsim init and start
  void TearDown() override;  // termsim stop, and whatever still runs in the terminal ends

  // `termsim ARGS...` with the terminal's folder after the command word.
  ce::test::ToolResult Tool(const std::string& command, std::vector<std::string> args = {}) const;
  // Runs `termsim` and fails the test unless it exits 0; its output.
  std::string Must(const std::string& command, std::vector<std::string> args = {}) const;

  // KXSet.ini on the flash disk (what KXSet would have saved).
  void WriteSettings(const std::string& text) const;
  // A program of the set started with `termsim run`, left running.
  std::unique_ptr<ce::test::RunningTool> Run(const std::string& program) const;
  // The editor, in front with its edit focused.
  void StartEditor();
  // KXRead, once its taskbar icon is there (its hot keys are registered).
  void StartReader();
  // Opens KXRead's menu from its icon; the screen's listing with it.
  std::string OpenMenu() const;
  // A tap on the icon while the menu is open closes it.
  void CloseMenu() const;
  // Ends KXRead from its icon's menu; its exit status.
  int ExitReader();

  bool EditorInFront() const;
  // The editor's text as the screen lists it.
  std::string EditorText() const;
  bool EditorHolds(const std::string& text) const { return EditorText() == text; }
  // Holds the trigger until the editor holds `text`, then lets it go.
  ::testing::AssertionResult TriggerUntilEditorHolds(const std::string& text, const char* what) const;
  // The pictures before the imager (host paths); none takes them away.
  void Show(const std::vector<std::filesystem::path>& pictures) const;
  void ShowNothing() const;
  void ShowSample(const std::string& picture) const { Show({Samples() / picture}); }
  // A Code 128 symbol of `text` drawn into a picture file of the test.
  std::filesystem::path DrawnCode128(const std::string& text);

  // What LED1: was asked since the last clearing (one request a line).
  std::string LedRequests() const;
  void ClearLedRequests() const;

  int Count(const std::string& haystack, const std::string& needle) const;

  ce::test::TempTerminal term;
  std::string dir = term.Root().string();
  std::unique_ptr<ce::test::RunningTool> editor;
  std::unique_ptr<ce::test::RunningTool> reader;
  int drawn_ = 0;
};

}  // namespace kxread_e2e
