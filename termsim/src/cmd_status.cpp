// termsim status DIR: what runs in the terminal.
#include <cstdio>

#include "ce/device_host.h"
#include "ce/text.h"
#include "command.h"

namespace {

int RunStatus(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    termsim::Complain("usage: termsim status DIR");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 1;
  auto pid = ce::RunningDeviceHost(args[0]);
  if (!pid) {
    std::printf("device host: not running\n");
    return 0;
  }
  std::printf("device host: running (pid %d)\n", static_cast<int>(*pid));
  auto devices = ce::QueryHostDevices(args[0]);
  if (!devices) {
    std::printf("devices: the host does not answer\n");
    return 1;
  }
  for (const auto& d : *devices) {
    std::printf("  %s  %s  (%s)\n", ce::Utf16ToUtf8(d.name).c_str(), ce::Utf16ToUtf8(d.dll).c_str(),
                ce::Utf16ToUtf8(d.key).c_str());
  }
  return 0;
}

}  // namespace

TERMSIM_COMMAND("status", "DIR", "says what runs in the terminal (device host, devices)", RunStatus);
