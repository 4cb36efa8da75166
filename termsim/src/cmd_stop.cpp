// termsim stop DIR: stops the terminal as a power cut would: every process of
// the terminal ends, its device host too.
#include "ce/device_host.h"
#include "command.h"
#include "device_session.h"

namespace {

int RunStop(const std::vector<std::string>& args) {
  return termsim::ChangeHost(args, "termsim stop DIR", ce::StopDeviceHost);
}

}  // namespace

TERMSIM_COMMAND("stop", "DIR", "stops the terminal as a power cut: every process of it ends, its device host too", RunStop);
