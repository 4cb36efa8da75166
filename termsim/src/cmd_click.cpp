// termsim click DIR WINDOW CONTROL: taps a control of a window as a person
// would. WINDOW is the window's title, its class or its handle (0x...);
// CONTROL is the control's id, or ok, close or help for the buttons of the
// window's caption or command bar (a menu command of the command bar is
// chosen by its id). ID@X,Y taps a place of the control's client area (one
// beside it, on a scroll bar, taps the bar); ID:PART taps a part of its
// scroll bar or scroll arrows (up, down, page-up, page-down, left, right,
// page-left, page-right). Without the id, @X,Y and :PART tap the window.
#include "ce/operate.h"
#include "ce/text.h"
#include "command.h"
#include "window_commands.h"

namespace {

int RunClick(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    termsim::Complain("usage: termsim click DIR WINDOW CONTROL (ID, ID@X,Y, ID:PART, ok, close, help)");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  ce::HWND window = termsim::WindowNamed(args[0], args[1]);
  if (!window) return 1;
  return termsim::Outcome(ce::operate::Click(window, ce::Utf8ToUtf16(args[2])));
}

}  // namespace

TERMSIM_COMMAND("click", "DIR WINDOW CONTROL",
                "taps a control of a window (title, class or 0x-handle; control id, ID@X,Y, ID:up|down|page-up|"
                "page-down|left|right|page-left|page-right, or ok, close, help)",
                RunClick);
