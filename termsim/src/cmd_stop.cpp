// termsim stop DIR: stops the terminal's device host, as a power cut would.
#include <cstdio>

#include "ce/device_host.h"
#include "command.h"

namespace {

int RunStop(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    termsim::Complain("usage: termsim stop DIR");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 1;
  std::string message;
  if (!ce::StopDeviceHost(args[0], &message)) {
    termsim::Complain(message);
    return 1;
  }
  std::printf("%s\n", message.c_str());
  return 0;
}

}  // namespace

TERMSIM_COMMAND("stop", "DIR", "stops the terminal's device host (as a power cut)", RunStop);
