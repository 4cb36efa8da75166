// termsim range DIR [in|out]: takes the terminal out of the infrared range of
// the machine's other terminals, or back into it (its IrDA links break when
// it goes out; discovery finds it again when it comes back). Without in or
// out it prints "in" or "out". The infrared space is the one of this
// process ($ORVIK_IRDA_SPACE, see ce/irda_medium.h).
#include <cstdio>

#include "ce/irda_medium.h"
#include "ce/terminal.h"
#include "command.h"

namespace {

int RunRange(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "in" && args[1] != "out")) {
    termsim::Complain("usage: termsim range DIR [in|out]");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  const auto& root = ce::Terminal::Current().Root();
  if (args.size() == 1) {
    std::printf("%s\n", ce::irda::InRange(root) ? "in" : "out");
    return 0;
  }
  std::string why;
  if (!ce::irda::SetInRange(root, args[1] == "in", &why)) {
    termsim::Complain(why);
    return 1;
  }
  return 0;
}

}  // namespace

TERMSIM_COMMAND("range", "DIR [in|out]",
                "takes the terminal into or out of the infrared range of the machine's other terminals "
                "(without in|out: prints where it is)",
                RunRange);
