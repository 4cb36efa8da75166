// termsim start DIR: starts the terminal's device host (its drivers run).
#include <cstdio>

#include "ce/device_host.h"
#include "command.h"

namespace {

int RunStart(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    termsim::Complain("usage: termsim start DIR");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 1;
  std::string message;
  bool ok = ce::StartDeviceHost(args[0], &message);
  if (!ok) {
    termsim::Complain(message);
    return 1;
  }
  std::printf("%s\n", message.c_str());
  return 0;
}

}  // namespace

TERMSIM_COMMAND("start", "DIR", "starts the terminal: its device host and drivers", RunStart);
