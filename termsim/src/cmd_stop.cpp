// termsim stop DIR: stops the terminal's device host, as a power cut would.
#include "ce/device_host.h"
#include "command.h"
#include "device_session.h"

namespace {

int RunStop(const std::vector<std::string>& args) {
  return termsim::ChangeHost(args, "termsim stop DIR", ce::StopDeviceHost);
}

}  // namespace

TERMSIM_COMMAND("stop", "DIR", "stops the terminal's device host (as a power cut)", RunStop);
