// termsim start DIR: starts the terminal's device host (its drivers run).
#include "ce/device_host.h"
#include "command.h"
#include "device_session.h"

namespace {

int RunStart(const std::vector<std::string>& args) {
  return termsim::ChangeHost(args, "termsim start DIR", ce::StartDeviceHost);
}

}  // namespace

TERMSIM_COMMAND("start", "DIR", "starts the terminal: its device host and drivers", RunStart);
