/*
 * Drives a simulated terminal through the termsim tool and reads the outcome back as text. Nearly
 * all knowledge of the sheet comes from the "screen" listing: its lines are narrowed to the KXSet
 * dialog, then to one visible control, and then the text, state or size is cut out of that line.
 * Actions such as choosing or typing poll the same listing until the change shows, so a following
 * step finds the sheet settled. Saved results are read from the settings file, from a helper
 * program run in the terminal, and from a driver call.
 */
#include "settings_terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ce/terminal_processes.h"
#include "ce/testing/wait_until.h"

namespace kxset_e2e {

namespace {

using ce::test::WaitUntil;

// The window title that select and click are given to find the sheet.
constexpr char kSheet[] = "KXSet";
// Used like any control id: to_string makes it "12320", the decimal form Control looks for.
constexpr int kTabRow = 0x3020;

// The listing's lines of the sheet's controls (those under its window line).
std::vector<std::string> SheetLines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // A line that isn't indented starts another window, so it decides anew whether the indented
    // lines after it belong to the sheet. The class is part of the test because a message box can
    // have the same title.
    if (!line.empty() && line[0] != ' ') {
      inside = line.find(" \"KXSet\" class Dialog ") != std::string::npos;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// "id N CLASS ..." with its indentation taken off, or "".
std::string Trimmed(const std::string& line) { return line.substr(line.find_first_not_of(' ')); }

// Where a control's text ends: its closing quote (the texts the tests meet
// hold no quotes).
std::size_t TextEnd(const std::string& line) {
  const auto open = line.find('"');
  return open == std::string::npos ? std::string::npos : line.find('"', open + 1);
}

// The part of a control's line in square brackets.
std::string StateOf(const std::string& line) {
  const auto end = TextEnd(line);
  // The state must follow the closing quote directly. In `"Beep" [checked]` the bracket is two
  // characters after the quote, so the content starts at end + 3 and "checked" is returned.
  if (end == std::string::npos || line.compare(end + 1, 2, " [") != 0) return "";
  const auto close = line.find(']', end + 3);
  return line.substr(end + 3, close - end - 3);
}

}  // namespace

void SettingsTerminal::SetUp() {
  Must("init");
  Must("start");
}

void SettingsTerminal::TearDown() {
  // Tool rather than Must, so a stop that fails, for instance because a test has already stopped
  // the terminal, doesn't fail the test.
  Tool("stop");
  ce::EndTerminalProcesses(term.Root());
}

ce::test::ToolResult SettingsTerminal::Tool(const std::string& command, std::vector<std::string> args) const {
  // The directory goes in front of the command's own arguments: Tool("click", {"KXSet", "ok"})
  // runs termsim click DIR KXSet ok.
  args.insert(args.begin(), {"termsim", command, dir});
  return ce::test::RunTool(args);
}

std::string SettingsTerminal::Must(const std::string& command, std::vector<std::string> args) const {
  const auto r = Tool(command, args);
  // EXPECT records the failure but lets the test go on, so callers still get whatever was printed.
  EXPECT_EQ(r.status, 0) << "termsim " << command << ": " << r;
  return r.out;
}

std::filesystem::path SettingsTerminal::SettingsFile() const {
  return term.Files() / "FlashDisk" / "ORVIK" / "KXSet.ini";
}

void SettingsTerminal::WriteSettings(const std::string& text) const {
  std::filesystem::create_directories(SettingsFile().parent_path());
  // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end of
  // the statement, so the text is on disk before the next step.
  std::ofstream(SettingsFile(), std::ios::binary) << text;
}

std::string SettingsTerminal::ReadSettings() const {
  std::ifstream in(SettingsFile(), std::ios::binary);
  if (!in) return "<none>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SettingsTerminal::SettingsFolder() const {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(SettingsFile().parent_path(), ec))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<ce::test::RunningTool> SettingsTerminal::Start(bool sheet) {
  // The caller must keep the result in kxset if Finish, Ok or Cancel is to wait for it.
  auto program = std::make_unique<ce::test::RunningTool>(std::vector<std::string>{"termsim", "run", dir, "KXSet"});
  if (sheet) WaitForSheet();
  return program;
}

void SettingsTerminal::WaitForSheet() const {
  // By its class: KXSet's message boxes have the same title. The sheet is
  // listed from its making on, hidden until its pages are ready.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::string screen = Must("screen");
        const auto line = screen.find(" \"KXSet\" class Dialog ");
        // The sheet counts as shown when no " hidden" comes before its line ends. If the word is
        // nowhere further on, find gives npos, which is greater than the position of the line end.
        return line != std::string::npos && screen.find(" hidden", line) > screen.find('\n', line);
      },
      "KXSet's sheet shows"));
}

bool SettingsTerminal::InFront(const std::string& window) const {
  const std::string screen = Must("screen");
  const auto line = screen.find(window);
  // The reverse comparison to WaitForSheet: the mark must come before the line ends, and a missing
  // one gives npos, which fails.
  return line != std::string::npos && screen.find(" foreground", line) < screen.find('\n', line);
}

void SettingsTerminal::Page(const std::string& title) const {
  Must("select", {kSheet, std::to_string(kTabRow), title});
  EXPECT_TRUE(WaitUntil([&] { return Selected(kTabRow) == title; }, "the page is in front")) << title;
}

void SettingsTerminal::Tap(const std::string& control) const { Must("click", {kSheet, control}); }

void SettingsTerminal::Choose(int id, const std::string& item) const {
  Must("select", {kSheet, std::to_string(id), item});
  EXPECT_TRUE(WaitUntil([&] { return Selected(id) == item; }, "the item is chosen")) << id << " " << item;
}

void SettingsTerminal::Enter(int id, const std::string& text) const {
  Tap(id);
  Must("key", {"0x23"});  // End: the caret after the last character
  // One backspace for each character held, then the new text: replacing "30" with "5" types two
  // backspaces and "5". The End key before it matters, as backspace only removes what is left of
  // the caret.
  const std::string typed = std::string(TextOf(id).size(), '\b') + text;
  if (!typed.empty()) Must("type", {typed});
  EXPECT_TRUE(WaitUntil([&] { return TextOf(id) == text; }, "the edit box holds the text")) << id << " " << text;
}

namespace {

// The height of a control from its line's "(X,Y WxH)".
int HeightOf(const std::string& line) {
  // Searched from the end because the control's own text may hold a parenthesis. "(10,20 40x24)"
  // gives 24.
  const auto open = line.rfind('(');
  int x = 0, y = 0, w = 0, h = 0;
  if (open == std::string::npos || std::sscanf(line.c_str() + open, "(%d,%d %dx%d)", &x, &y, &w, &h) != 4) return 0;
  return h;
}

}  // namespace

void SettingsTerminal::StepUp(int id, int times) const {
  for (int i = 0; i < times; ++i) {
    // Each tap waits for the position to change before the next one. A tap that leaves the
    // position as it was, as at a limit, fails the test.
    const int before = Position(id);
    Tap(std::to_string(id) + "@5,2");
    EXPECT_TRUE(WaitUntil([&] { return Position(id) != before; }, "the up arrow steps")) << id;
  }
}

void SettingsTerminal::StepDown(int id, int times) const {
  const int height = HeightOf(Control(id));
  for (int i = 0; i < times; ++i) {
    const int before = Position(id);
    // Three pixels above the bottom edge, inside the lower arrow: a height of 24 gives y 21.
    Tap(std::to_string(id) + "@5," + std::to_string(height - 3));
    EXPECT_TRUE(WaitUntil([&] { return Position(id) != before; }, "the down arrow steps")) << id;
  }
}

std::string SettingsTerminal::Control(int id) const {
  // The space at the end keeps id 140 from matching 1400.
  const std::string prefix = "id " + std::to_string(id) + " ";
  for (const auto& line : SheetLines(Must("screen"))) {
    const std::string t = Trimmed(line);
    // The mark counts only right after a closing quote, brace or bracket, so a text such as "Show
    // hidden files" doesn't hide its control.
    if (t.rfind(prefix, 0) == 0 && t.find("\" hidden") == std::string::npos &&
        t.find("} hidden") == std::string::npos && t.find("] hidden") == std::string::npos)
      return t;
  }
  return "";
}

bool SettingsTerminal::IsChecked(int id) const { return StateOf(Control(id)) == "checked"; }
bool SettingsTerminal::IsShown(int id) const { return !Control(id).empty(); }
bool SettingsTerminal::IsEnabled(int id) const {
  const std::string line = Control(id);
  // A control that isn't shown counts as not enabled, so a false result alone doesn't prove it is
  // greyed.
  return !line.empty() && line.find(" disabled ") == std::string::npos;
}

std::string SettingsTerminal::Selected(int id) const {
  const std::string state = StateOf(Control(id));
  // "selected: " is 10 characters long, so "selected: Low" gives "Low".
  return state.rfind("selected: ", 0) == 0 ? state.substr(10) : "";
}

std::string SettingsTerminal::TextOf(int id) const {
  const std::string line = Control(id);
  const auto end = TextEnd(line);
  if (end == std::string::npos) return "";
  const auto open = line.find('"');
  const std::string text = line.substr(open + 1, end - open - 1);
  // Line breaks as the listing writes them.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The listing writes a line break as a backslash and a letter. Both become one character here,
    // which Enter relies on when it counts backspaces. Other backslashes stay as they are.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
      out += text[i + 1] == 'r' ? '\r' : '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

int SettingsTerminal::Position(int id) const {
  const std::string state = StateOf(Control(id));
  return state.empty() ? -1 : std::atoi(state.c_str());
}

::testing::AssertionResult SettingsTerminal::AnswerMessage(const std::string& text, const std::string& button) const {
  auto shown = WaitUntil(
      [&] {
        const std::string screen = Must("screen");
        // The quotes make this a match of the whole text, not of a part. It is compared with the
        // raw listing, so line breaks in it must be written as the listing writes them.
        return screen.find(" message-box") != std::string::npos && screen.find("\"" + text + "\"") != std::string::npos;
      },
      "the message box shows");
  if (!shown) return shown << ": " << text << "\n" << Must("screen");
  Must("answer", {button});
  return ::testing::AssertionSuccess();
}

int SettingsTerminal::Finish() {
  if (!kxset) return -1;
  const auto r = kxset->Wait(std::chrono::seconds(60));
  // Dropped once waited for, so a second call returns -1 at once.
  kxset.reset();
  return r.timed_out ? -1 : static_cast<int>(r.code);
}

// Waits for the end straight after the tap. When a message is expected in between, tap "ok",
// answer it and then call Finish.
int SettingsTerminal::Ok() {
  Tap("ok");
  return Finish();
}

int SettingsTerminal::Cancel() {
  Tap("close");
  return Finish();
}

std::string SettingsTerminal::LibraryValues() const {
  // The same file as SettingsFile, under the name programs in the terminal use.
  const auto r = ce::test::RunTool({"kxset_library_values", "\\FlashDisk\\ORVIK\\KXSet.ini"},
                                   ce::test::InTerminal(term.Root()));
  EXPECT_EQ(r.status, 0) << r;
  return r.out;
}

std::string SettingsTerminal::LibraryLine(const std::string& name) const {
  std::istringstream in(LibraryValues());
  std::string line;
  // The name must start the line and be followed by a space, so "Code39" doesn't find "TLCode39".
  // Each call runs the program again and sees the file as it is now.
  while (std::getline(in, line))
    if (line.rfind(name + " ", 0) == 0) return line;
  return "<none>";
}

std::uint32_t SettingsTerminal::WakeMask() const {
  const std::string out = Must("ioctl", {"QMS1:", "QMS_CODE_GET_BOOTABLE_BUTTONS"});
  const auto at = out.find("out: ");
  unsigned b[4] = {};
  if (at == std::string::npos || std::sscanf(out.c_str() + at, "out: %x %x %x %x", &b[0], &b[1], &b[2], &b[3]) != 4)
    return 0xFFFFFFFF;
  // The bytes come lowest first: "out: 01 02 00 00" is 0x00000201.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24);
}

void SettingsTerminal::SetWakeMask(std::uint32_t mask) const {
  char hex[16];
  // Written in the same order WakeMask reads, lowest byte first: 0x00000201 becomes "01020000".
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", mask & 0xFF, (mask >> 8) & 0xFF, (mask >> 16) & 0xFF, mask >> 24);
  Must("ioctl", {"QMS1:", "QMS_CODE_SET_BOOTABLE_BUTTONS", hex});
  EXPECT_EQ(WakeMask(), mask);
}

std::string SettingOf(const std::string& file, const std::string& section, const std::string& key) {
  const auto start = file.find("[" + section + "]\r\n");
  if (start == std::string::npos) return "<none>";
  // A section ends at the first blank line, or at the end of the text.
  const auto end = file.find("\r\n\r\n", start);
  const std::string body = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // The body still starts with the section header, so even the first key has a line break before
  // it. That break and the "=" make the key match whole: "Min" finds neither "XMin=" nor "Min2=".
  const auto at = body.find("\r\n" + key + "=");
  if (at == std::string::npos) return "<none>";
  const auto line_end = body.find("\r\n", at + 2);
  return body.substr(at + 2, line_end == std::string::npos ? std::string::npos : line_end - at - 2);
}

int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  // Moves on by the needle's length, so matches don't overlap: "aa" occurs twice in "aaaa". The
  // needle must not be empty, or the search would never advance.
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace kxset_e2e
