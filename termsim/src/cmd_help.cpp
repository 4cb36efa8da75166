// termsim help: lists the subcommands.
#include <cstdio>

#include "command.h"

namespace {

// Arguments are ignored, and the result is 0 whatever they are.
int RunHelp(const std::vector<std::string>&) {
  std::printf("usage: termsim COMMAND [ARGS...]\n\n");
  // The list comes from the registered commands, so a new TERMSIM_COMMAND shows up here without a
  // change.
  for (const auto& c : termsim::Commands()) {
    std::printf("  termsim %s %s\n", c.name, c.usage);
    std::printf("      %s\n", c.summary);
  }
  return 0;
}

}  // namespace

TERMSIM_COMMAND("help", "", "lists these commands", RunHelp);
