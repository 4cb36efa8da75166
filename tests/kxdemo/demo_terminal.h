// A running terminal as an operator has it for KXDemo: the program started
// in it, its menu chosen, the trigger pressed; what it draws is read back
// from the screen's picture (codes decoded in the picture's image areas, text
// rows compared ink for ink with the same text drawn here in the same font),
// its picture files from the terminal's files.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "ce/gray_image.h"
#include "ce/operate.h"
#include "ce/window_types.h"
#include "reader_terminal.h"

namespace reader_e2e {

// KXDemo's menu commands.
inline constexpr int kExit = 40001;
inline constexpr int kAbout = 40002;
inline constexpr int kCapture = 40003;
inline constexpr int kCaptureAndSave = 40004;
inline constexpr int kStreaming = 40005;
inline constexpr int kSignature = 40006;
inline constexpr int kBarcodeDialog = 40007;

// Where KXDemo draws its images (its window fills the screen above the task
// bar, so these are also places on the screen).
inline constexpr ce::RECT kCaptureArea{0, 60, 240, 240};
inline constexpr ce::RECT kStreamArea{40, 80, 200, 200};
inline constexpr ce::RECT kSignatureArea{20, 70, 220, 270};

// The text of the first decodable code in `image` (empty when none).
std::string DecodedText(const ce::GrayImage& image);

class DemoTerminal : public ReaderTerminal {
 protected:
  void TearDown() override;

  // KXDemo, once its window is in front (its hot keys are registered).
  void StartDemo();
  void WaitForDemoInFront() const;
  // Exit from the menu; its exit status.
  int ExitDemo();
  // Chooses a menu command of the command bar.
  void Choose(int command) const;
  // Chooses a mode and waits until its title shows in the first text row.
  void ChooseMode(int command);

  // The screen's picture, through `termsim screen DIR FILE.png`.
  ce::operate::Image ScreenPicture() const;
  // The part `area` of the screen's picture, in gray.
  static ce::GrayImage Part(const ce::operate::Image& screen, ce::RECT area);
  // What code the screen shows in `area` (empty when none).
  std::string ShownCode(ce::RECT area) const { return DecodedText(Part(ScreenPicture(), area)); }
  // Waits until `area` shows the code `text`.
  ::testing::AssertionResult AreaShows(ce::RECT area, const std::string& text, const char* what) const;
  // Whether text row `row` of the drawing area shows `text` (ink for ink,
  // leaving out what lies in `except`).
  static ::testing::AssertionResult RowShows(const ce::operate::Image& screen, int row, std::u16string_view text,
                                             ce::RECT except = {});
  ::testing::AssertionResult WaitRowShows(int row, std::u16string_view text, const char* what) const;

  // The imager's line of `termsim devices`; whether the stream runs.
  std::string Imager() const;
  bool Streaming() const { return Imager().find("stream on") != std::string::npos; }

  int Clicks() const { return Count(Requests(u"BUZ1:"), "play OemClick"); }

  // A picture KXDemo saved (\My Documents\KXDemo\<name>) on the host.
  std::filesystem::path SavedPicture(const std::string& name) const;

  std::unique_ptr<ce::test::RunningTool> demo;
};

}  // namespace reader_e2e
