// The terminal tool: makes simulated terminals and runs programs in them.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string word = args.empty() ? "help" : args.front();
  if (!args.empty()) args.erase(args.begin());
  for (const auto& c : termsim::Commands())
    if (word == c.name) return c.run(args);
  termsim::Complain("unknown command \"" + word + "\" (see `termsim help`)");
  return 2;
}
