// A running terminal as an operator has it for the reader programs: made and
// started with the terminal tool, the editor and a reader program started in
// it as processes, pictures put before the imager, keys pressed, the screen,
// the clipboard and the devices read back through the tool.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ce/gray_image.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/sample_pictures.h"
#include "ce/testing/temp_terminal.h"

namespace reader_e2e {

std::filesystem::path Samples();
// The text a sample picture holds (its .txt beside it), UTF-8.
std::string SampleText(const std::string& picture);

// A symbol of `text` in `format` (ZXing's name: "Code128", "QRCode",
// "DataMatrix", ...) drawn black on white, `module` pixels a module, with a
// quiet zone and a white border round it; 1-D symbols 30 modules high.
ce::GrayImage DrawnSymbol(const std::string& format, const std::string& text, int module = 2);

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
  // Starts `program` `times` at the same moment and waits until all but one
  // have ended: the one left running (a failure of the test, and null, when
  // they never came down to one).
  std::unique_ptr<ce::test::RunningTool> StartAtOnceLeavingOne(const std::string& program, int times) const;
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
  std::filesystem::path DrawnCode128(const std::string& text) { return Saved(DrawnSymbol("Code128", text)); }
  // A picture file of the test holding `image`.
  std::filesystem::path Saved(const ce::GrayImage& image);

  // What a stand-in device (LED1:, BUZ1:, ...) was asked since the last
  // clearing (one request a line).
  std::string Requests(const char16_t* device) const;
  void ClearRequests(const char16_t* device) const;
  std::string LedRequests() const { return Requests(u"LED1:"); }
  void ClearLedRequests() const { ClearRequests(u"LED1:"); }

  int Count(const std::string& haystack, const std::string& needle) const;

  // Waits until the engine's aimer is `state` ("on" or "off").
  ::testing::AssertionResult AimerIs(const std::string& state) const;
  // Nothing before the imager, F21 held (the aimer goes on), the trigger
  // pressed; once the read runs F21 is let go, then the trigger: the aimer
  // must go off although the read held it.
  ::testing::AssertionResult AimerReleaseDuringAReadSwitchesItOff() const;

  ce::test::TempTerminal term;
  std::string dir = term.Root().string();
  std::unique_ptr<ce::test::RunningTool> editor;
  std::unique_ptr<ce::test::RunningTool> reader;
  int drawn_ = 0;
};

}  // namespace reader_e2e
