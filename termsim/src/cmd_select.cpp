// termsim select DIR WINDOW CONTROL-ID ITEM: chooses an item of a list box,
// combo box or tab control by its text, as a person would (a combo box is
// opened and the item tapped in its list; a list or a row of tabs that shows
// only some of its items is scrolled with its bar or arrows first).
#include <cstdlib>

#include "ce/operate.h"
#include "ce/text.h"
#include "command.h"
#include "window_commands.h"

namespace {

int RunSelect(const std::vector<std::string>& args) {
  if (args.size() != 4) {
    termsim::Complain("usage: termsim select DIR WINDOW CONTROL-ID ITEM");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  ce::HWND window = termsim::WindowNamed(args[0], args[1]);
  if (!window) return 1;
  char* end = nullptr;
  long id = std::strtol(args[2].c_str(), &end, 0);
  if (args[2].empty() || !end || *end) {
    termsim::Complain("the control is named by its id, not \"" + args[2] + "\"");
    return 2;
  }
  return termsim::Outcome(ce::operate::Select(window, static_cast<int>(id), ce::Utf8ToUtf16(args[3])));
}

}  // namespace

TERMSIM_COMMAND("select", "DIR WINDOW CONTROL-ID ITEM",
                "chooses an item of a list box, combo box or tab control by its text", RunSelect);
