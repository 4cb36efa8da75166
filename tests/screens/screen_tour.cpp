/*
 * Operates terminals through the `termsim` tool and looks at their windows directly, in the test's
 * own process. The waiting methods poll Windows, or the tool's tray listing, until a condition
 * holds, and several add what was really on the screen to a failure. ScreenTour builds on this:
 * its shots are numbered by program and saved under ScreensFolder, and its TearDown gathers the
 * cut texts of the tour's terminals. A test sets `program` before its first shot, since both the
 * file names and the messages use it.
 */
#include "screen_tour.h"

#include <cstdlib>
#include <map>

#include "ce/cut_texts.h"
#include "ce/terminal.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"

namespace screens {

using ce::test::WaitUntil;

const std::filesystem::path& ScreensFolder() {
  // Without ORVIK_SCREENS_OUT the screens go into a folder of the run's own,
  // removed at its end.
  struct Folder {
    std::filesystem::path path;
    bool own = false;
    Folder() {
      // A variable that is set but empty counts as unset.
      if (const char* out = std::getenv("ORVIK_SCREENS_OUT"); out && *out) {
        path = out;
      } else {
        // The process id keeps test runs going on at the same time out of each other's folder.
        path = std::filesystem::temp_directory_path() / ("orvik-screens-" + std::to_string(::getpid()));
        own = true;
      }
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      // Only a folder made up here is removed, never one the caller named. The error code keeps a
      // failed removal from throwing out of a destructor.
      if (own) std::filesystem::remove_all(path, ec);
    }
  };
  // Made on the first call and destroyed when the process exits, so all tests of a run share one
  // folder.
  static Folder folder;
  return folder.path;
}

TourTerminal::TourTerminal() {
  Must("init");
  Must("start");
}

// The status is not checked, because a test may have stopped the terminal itself, as the one
// without a scanner does.
TourTerminal::~TourTerminal() { Tool("stop"); }

ce::test::ToolResult TourTerminal::Tool(const std::string& command, std::vector<std::string> args) const {
  args.insert(args.begin(), {"termsim", command, Dir()});
  return ce::test::RunTool(args, ce::test::InTerminal(Root()));
}

std::string TourTerminal::Must(const std::string& command, std::vector<std::string> args) const {
  const auto r = Tool(command, args);
  EXPECT_EQ(r.status, 0) << "termsim " << command << ": " << r;
  return r.out;
}

void TourTerminal::SetTransferSetting(const std::string& name, int value) const {
  // The tool gets the value in decimal, after the folder that Tool puts in: `termsim reg DIR set
  // KEY NAME REG_DWORD 1`.
  Must("reg", {"set", "HKCU\\Software\\ORVIK\\KIRP", name, "REG_DWORD", std::to_string(value)});
}

std::unique_ptr<ce::test::RunningTool> TourTerminal::Run(const std::string& program,
                                                         std::vector<std::string> args) const {
  args.insert(args.begin(), {"termsim", "run", Dir(), program});
  return std::make_unique<ce::test::RunningTool>(args, ce::test::InTerminal(Root()));
}

std::vector<ce::operate::WindowInfo> TourTerminal::Windows() const {
  // Chosen anew before each reading, since a tour can have several terminals and another one may
  // have been current.
  ce::Terminal::SetCurrent(Root());
  return ce::operate::DescribeScreen();
}

std::optional<ce::operate::WindowInfo> TourTerminal::Window(const std::string& title) const {
  const std::u16string wanted = ce::Utf8ToUtf16(title);
  // The first match in the listing wins, by title or by class. Where a program's message boxes
  // share its title, the caller has to check the class as well.
  for (auto& w : Windows())
    if (w.visible && (w.title == wanted || w.class_name == wanted)) return w;
  return std::nullopt;
}

std::optional<ce::operate::ControlInfo> TourTerminal::Control(const std::string& title, int id) const {
  const auto w = Window(title);
  // What comes back is a copy of the control at this moment; a later state needs a new call.
  if (w)
    for (const auto& c : w->controls)
      if (c.id == id && c.visible) return c;
  return std::nullopt;
}

std::string TourTerminal::TextOf(const std::string& title, int id) const {
  const auto c = Control(title, id);
  // The marker keeps a missing control from passing for one with an empty text.
  return c ? ce::Utf16ToUtf8(c->text) : "<no control " + std::to_string(id) + ">";
}

::testing::AssertionResult TourTerminal::Shows(const std::string& title, std::chrono::milliseconds limit) const {
  auto shown = WaitUntil([&] { return Window(title).has_value(); }, "the window \"" + title + "\" shows", limit);
  // The screen is read again here, after the limit, so it can differ slightly from what the last
  // poll saw.
  if (!shown) shown << "; the screen:\n" << ce::operate::FormatScreen(Windows());
  return shown;
}

::testing::AssertionResult TourTerminal::ShowsText(const std::string& title, int id, const std::string& text,
                                                   std::chrono::milliseconds limit) const {
  std::string last;
  auto shown = WaitUntil(
      [&] {
        // Kept outside the condition so that the failure message names the very text that was last
        // compared.
        last = TextOf(title, id);
        return last == text;
      },
      "\"" + title + "\" " + std::to_string(id) + " shows \"" + text + "\"", limit);
  if (!shown) shown << " (it shows \"" << last << "\")";
  return shown;
}

::testing::AssertionResult TourTerminal::Says(const std::string& text, std::chrono::milliseconds limit) const {
  const std::u16string wanted = ce::Utf8ToUtf16(text);
  auto said = WaitUntil(
      [&] {
        for (const auto& w : Windows()) {
          // A hidden window is passed over together with its controls, even those marked visible
          // themselves.
          if (!w.visible) continue;
          // Titles and control texts must equal the wanted text as a whole; a part of a longer
          // message does not match.
          if (w.title == wanted) return true;
          for (const auto& c : w.controls)
            if (c.visible && c.text == wanted) return true;
        }
        return false;
      },
      "the screen says \"" + text + "\"", limit);
  if (!said) said << "; the screen:\n" << ce::operate::FormatScreen(Windows());
  return said;
}

::testing::AssertionResult TourTerminal::ShowsMessageBox(std::chrono::milliseconds limit) const {
  return WaitUntil(
      [&] {
        for (const auto& w : Windows())
          if (w.visible && w.message_box) return true;
        return false;
      },
      "a message box shows", limit);
}

::testing::AssertionResult TourTerminal::ShowsIcon(const std::string& tip) const {
  return WaitUntil([&] { return Must("tray").find("\"" + tip + "\"") != std::string::npos; },
                   tip + "'s icon is in the taskbar");
}

::testing::AssertionResult TourTerminal::Gone(const std::string& title, std::chrono::milliseconds limit) const {
  // Window returns visible windows only, so one that is merely hidden counts as gone too.
  return WaitUntil([&] { return !Window(title).has_value(); }, "the window \"" + title + "\" goes", limit);
}

void TourTerminal::Shot(const std::string& name) const {
  // The name becomes part of a path, so it must not hold a slash; callers with free text replace
  // such characters first.
  Must("screen", {(ScreensFolder() / (name + ".png")).string()});
}

std::vector<std::string> TourTerminal::CutTexts() const {
  ce::Terminal::SetCurrent(Root());
  return ce::RecordedCutTexts();
}

void ScreenTour::TearDown() {
  // `others` holds plain pointers and is read after the test's body has returned, so a terminal
  // put there must live longer than that body. `term` is a member and still exists here.
  std::vector<const TourTerminal*> all{&term};
  all.insert(all.end(), others.begin(), others.end());
  std::string cut;
  for (const TourTerminal* t : all)
    for (const auto& line : t->CutTexts()) cut += "\n  " + line;
  EXPECT_TRUE(cut.empty()) << "texts drawn cut off on " << program << "'s screens:" << cut;
}

void ScreenTour::Shot(const TourTerminal& t, const std::string& what) {
  // Numbered across the tours of one program.
  static std::map<std::string, int> shots;
  char number[16];
  std::snprintf(number, sizeof number, "%02d", ++shots[program]);
  t.Shot(program + "-" + number + "-" + what);
}

void ScreenTour::EndWith(ce::test::RunningTool& running, const std::string& window, const std::string& control) {
  // The tap goes to `term`, so a program running in one of `others` cannot be ended this way. Only
  // the end itself is checked, not the exit status.
  term.Must("click", {window, control});
  EXPECT_FALSE(running.Wait(std::chrono::seconds(60)).timed_out) << program << " ends";
}

void ScreenTour::ShotMenu(const std::string& window, int index, const std::string& what) {
  // The command bar's menu buttons are 0xF100, 0xF101, ... in menu order.
  term.Must("click", {window, std::to_string(0xF100 + index)});
  ASSERT_TRUE(term.Shows("Menu"));
  Shot(what);
  term.Must("key", {"ESC"});
  // Waiting for the menu to go keeps the next click or shot from meeting it still open.
  ASSERT_TRUE(term.Gone("Menu"));
}

}  // namespace screens
