// termsim answer DIR BUTTON: presses a button of the message box in front,
// by its text (OK, Cancel, Yes, No, Retry, ...; any case) or its id.
#include "ce/operate.h"
#include "ce/text.h"
#include "command.h"
#include "window_commands.h"

namespace {

int RunAnswer(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    termsim::Complain("usage: termsim answer DIR BUTTON");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  return termsim::Outcome(ce::operate::Answer(ce::Utf8ToUtf16(args[1])));
}

}  // namespace

TERMSIM_COMMAND("answer", "DIR BUTTON", "presses a button of the message box in front (OK, Yes, No, ... or its id)",
                RunAnswer);
