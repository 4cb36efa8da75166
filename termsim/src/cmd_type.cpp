// termsim type DIR TEXT: types TEXT into the foreground window, with the
// terminal's keys (Shift where needed); characters without a key arrive as
// from the input panel. A line feed in TEXT is the Enter key.
#include "ce/operate.h"
#include "ce/text.h"
#include "command.h"
#include "window_commands.h"

namespace {

int RunType(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    termsim::Complain("usage: termsim type DIR TEXT");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  return termsim::Outcome(ce::operate::Type(ce::Utf8ToUtf16(args[1])));
}

}  // namespace

TERMSIM_COMMAND("type", "DIR TEXT", "types text into the foreground window", RunType);
