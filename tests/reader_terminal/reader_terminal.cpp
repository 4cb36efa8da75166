/*
 * Drives a simulated terminal from a test by running the `termsim` tool and searching the text it
 * prints. Commands go through Tool, and Must adds a check of the exit status. The programs run as
 * processes of their own, so a step that changes the screen, the tray or a device is followed by a
 * poll until its effect can be read back. Pictures go the other way: DrawnSymbol makes an image,
 * Saved writes it to a file, and Show hands the path to the tool.
 */
#include "reader_terminal.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <fstream>

#include "ce/gray_image.h"
#include "ce/picture.h"
#include "ce/standin_devices.h"
#include "ce/terminal_processes.h"
#include "ce/testing/device_control.h"
#include "ce/testing/sample_pictures.h"
#include "ce/testing/wait_until.h"

namespace reader_e2e {

std::filesystem::path Samples() { return ce::test::SamplePictures(); }

std::string SampleText(const std::string& picture) { return ce::test::SampleText(Samples() / picture); }

ce::GrayImage DrawnSymbol(const std::string& format, const std::string& text, int module) {
  const ZXing::BarcodeFormat f = ZXing::BarcodeFormatFromString(format);
  const bool linear = ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(f);
  ZXing::MultiFormatWriter writer(f);
  writer.setMargin(linear ? 10 : 4);
  if (f == ZXing::BarcodeFormat::QRCode) writer.setEncoding(ZXing::CharacterSet::Shift_JIS);
  // The size asked for is smaller than a symbol, so the matrix comes back with one cell a module,
  // and the loop below does the scaling.
  const ZXing::BitMatrix bits = writer.encode(text, linear ? 1 : 0, linear ? 1 : 0);
  constexpr int kBorder = 12, kLinearModulesHigh = 30;
  // A linear symbol is a single row of cells stretched to a fixed height: with `module` 2 it is 30
  // * 2 = 60 pixels high, and 60 + 2 * 12 = 84 with the border.
  const int width = bits.width() * module;
  const int height = linear ? kLinearModulesHigh * module : bits.height() * module;
  ce::GrayImage image(width + 2 * kBorder, height + 2 * kBorder, 255);
  // Integer division leads each pixel back to its cell: with `module` 2, x 0 and 1 read cell 0, x
  // 2 and 3 read cell 1. Only black is written, as the image starts out white.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (bits.get(x / module, linear ? 0 : y / module))
        image.pixels[static_cast<std::size_t>(y + kBorder) * image.width + x + kBorder] = 0;
  return image;
}

void ReaderTerminal::SetUp() {
  Must("init");
  Must("start");
}

void ReaderTerminal::TearDown() {
  // Tool and not Must: the exit status of the stop does not decide the test's result.
  Tool("stop");
  // A program that a failed test left running must not outlive it.
  ce::EndTerminalProcesses(term.Root());
}

ce::test::ToolResult ReaderTerminal::Tool(const std::string& command, std::vector<std::string> args) const {
  // Tool("wait", {"Menu", "20000"}) thus runs `termsim wait DIR Menu 20000`.
  args.insert(args.begin(), {"termsim", command, dir});
  return ce::test::RunTool(args);
}

std::string ReaderTerminal::Must(const std::string& command, std::vector<std::string> args) const {
  const auto r = Tool(command, args);
  // EXPECT records the failure but does not return, so the caller goes on with whatever was
  // printed. Used inside a polled condition, each failing run records a failure of its own.
  EXPECT_EQ(r.status, 0) << "termsim " << command << ": " << r;
  return r.out;
}

void ReaderTerminal::WriteSettings(const std::string& text) const {
  const auto folder = term.Files() / "FlashDisk" / "ORVIK";
  std::filesystem::create_directories(folder);
  // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
  // statement, so the file is complete before a program is started.
  std::ofstream(folder / "KXSet.ini", std::ios::binary) << text;
}

std::unique_ptr<ce::test::RunningTool> ReaderTerminal::Run(const std::string& program) const {
  return std::make_unique<ce::test::RunningTool>(std::vector<std::string>{"termsim", "run", dir, program});
}

std::unique_ptr<ce::test::RunningTool> ReaderTerminal::StartAtOnceLeavingOne(const std::string& program,
                                                                             int times) const {
  std::vector<std::unique_ptr<ce::test::RunningTool>> starts;
  for (int i = 0; i < times; ++i) starts.push_back(Run(program));
  auto ended = [&] {
    int n = 0;
    for (auto& s : starts) n += s->Running() ? 0 : 1;
    return n;
  };
  // The count must match exactly: of 3 starts, 2 must have ended. If all 3 end, the condition can
  // no longer come true and the wait fails at its limit.
  EXPECT_TRUE(ce::test::WaitUntil([&] { return ended() == times - 1; }, "all starts but one end"));
  for (auto& s : starts)
    if (s->Running()) return std::move(s);
  return nullptr;
}

void ReaderTerminal::StartEditor() {
  editor = Run("notepad");
  // A window that shows need not be in front yet, and keys need it there, so both are waited for.
  // A failed ASSERT leaves only this method, not the test that called it.
  ASSERT_EQ(Tool("wait", {"Notepad", "20000"}).status, 0) << "the editor's window shows";
  ASSERT_TRUE(ce::test::WaitUntil([&] { return EditorInFront(); }, "the editor is in front"));
}

void ReaderTerminal::StartReader() {
  reader = Run("KXRead");
  // The quotes are part of the search, so a longer name that merely contains this one does not
  // match.
  ASSERT_TRUE(ce::test::WaitUntil([&] { return Must("tray").find("\"KXRead\"") != std::string::npos; },
                                  "KXRead's icon is in the taskbar"));
}

std::string ReaderTerminal::OpenMenu() const {
  Must("tray", {"KXRead"});
  EXPECT_EQ(Tool("wait", {"Menu", "20000"}).status, 0) << "the icon's menu shows";
  return Must("screen");
}

void ReaderTerminal::CloseMenu() const {
  // The same tap as in OpenMenu, so this is for an open menu only; with the menu closed it would
  // open it.
  Must("tray", {"KXRead"});
  EXPECT_TRUE(ce::test::WaitUntil([&] { return Must("screen").find("class Menu") == std::string::npos; },
                                  "the menu closes"));
}

int ReaderTerminal::ExitReader() {
  if (!reader) return -1;
  OpenMenu();
  EXPECT_EQ(Tool("click", {"Menu", "1331"}).status, 0) << "exit chosen";
  const int status = reader->Wait(std::chrono::seconds(30)).status;
  // Dropping the handle makes a second call return -1 and leaves the fixture ready for another
  // StartReader.
  reader.reset();
  return status;
}

bool ReaderTerminal::EditorInFront() const {
  const std::string screen = Must("screen");
  const auto window = screen.find("\"Notepad\" class Notepad");
  if (window == std::string::npos) return false;
  // Cut down to the editor's own line, so that another window marked as foreground does not count.
  const std::string line = screen.substr(window, screen.find('\n', window) - window);
  return line.find(" foreground") != std::string::npos;
}

std::string ReaderTerminal::EditorText() const {
  // The window's line, then its edit's: id 1 EDIT "text" ...
  const std::string screen = Must("screen");
  const auto window = screen.find("\"Notepad\" class Notepad");
  // A missing editor or edit gives a marker text and not an empty one, so EditorHolds("") cannot
  // pass without an editor.
  if (window == std::string::npos) return "<no editor>";
  const std::string marker = "id 1 EDIT \"";
  const auto edit = screen.find(marker, window);
  if (edit == std::string::npos) return "<no edit>";
  const auto begin = edit + marker.size();
  const auto line_end = screen.find('\n', begin);
  // Searching back from the line's end finds the closing quote even when the text itself holds
  // quotes.
  const auto end = screen.rfind('"', line_end);
  std::string text;
  for (std::size_t i = begin; i < end; ++i) {
    // The listing writes line breaks and tabs as two characters, so the six characters ab\r\n
    // become four: a, b, CR and LF. A backslash before any other character is kept as it stands.
    if (screen[i] == '\\' && i + 1 < end && (screen[i + 1] == 'r' || screen[i + 1] == 'n' || screen[i + 1] == 't')) {
      text += screen[i + 1] == 'r' ? '\r' : screen[i + 1] == 'n' ? '\n' : '\t';
      ++i;
    } else {
      text += screen[i];
    }
  }
  return text;
}

::testing::AssertionResult ReaderTerminal::TriggerUntilEditorHolds(const std::string& text, const char* what) const {
  Must("key", {"F24", "down"});
  auto held = ce::test::WaitUntil([&] { return EditorHolds(text); }, what);
  // The result is kept until the key is up again, so a wait that ran out does not leave the
  // trigger held.
  Must("key", {"F24", "up"});
  if (!held) held << "\nthe editor holds: " << EditorText();
  return held;
}

void ReaderTerminal::Show(const std::vector<std::filesystem::path>& pictures) const {
  std::vector<std::string> args;
  for (const auto& p : pictures) args.push_back(p.string());
  Must("scene", args);
}

void ReaderTerminal::ShowNothing() const { Must("scene", {"none"}); }

::testing::AssertionResult ReaderTerminal::AimerIs(const std::string& state) const {
  return ce::test::WaitUntil([&] { return Must("devices").find("imager: aimer " + state) != std::string::npos; },
                             "the aimer " + state);
}

::testing::AssertionResult ReaderTerminal::AimerReleaseDuringAReadSwitchesItOff() const {
  // With no picture there is nothing to decode, which keeps the read running while the keys are
  // let go.
  ShowNothing();
  Must("key", {"F21", "down"});
  if (auto on = AimerIs("on"); !on) return on;
  // Cleared just before the trigger, so a "prepare" found below comes from this read and not from
  // an earlier one.
  ClearLedRequests();
  Must("key", {"F24", "down"});
  if (auto runs = ce::test::WaitUntil([&] { return LedRequests().find("prepare") != std::string::npos; },
                                      "the read runs");
      !runs)
    return runs;
  // The order matters: F21 must go up while the trigger still holds the read, or this would be a
  // plain release of the aimer.
  Must("key", {"F21", "up"});
  Must("key", {"F24", "up"});
  return AimerIs("off");
}

std::filesystem::path ReaderTerminal::Saved(const ce::GrayImage& image) {
  // The counter gives drawn0.pgm, drawn1.pgm and so on, so pictures saved earlier in the test stay
  // intact and can be shown together.
  const auto file = term.Root() / ("drawn" + std::to_string(drawn_++) + ".pgm");
  std::ofstream(file, std::ios::binary) << ce::EncodePgm(image);
  return file;
}

std::string ReaderTerminal::Requests(const char16_t* device) const {
  return ce::test::DeviceControl(device, ce::STANDIN_CODE_REQUESTS);
}
void ReaderTerminal::ClearRequests(const char16_t* device) const {
  ce::test::DeviceControl(device, ce::STANDIN_CODE_CLEAR_REQUESTS);
}

int ReaderTerminal::Count(const std::string& haystack, const std::string& needle) const {
  int n = 0;
  // Matches do not overlap: "aa" is counted twice in "aaaa" and once in "aaa". The needle must not
  // be empty, as the search moves on by its length.
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace reader_e2e
