// termsim status DIR: what runs in the terminal, and what its board shows
// (power, speed, display, battery, card slot).
#include <cstdio>

#include "ce/board.h"
#include "ce/device_host.h"
#include "ce/text.h"
#include "command.h"

namespace {

// Reports from the device host down to its devices and the board, ending early when the host is
// not running or gives no answer. A stopped host is a valid answer and exits with 0; an unknown
// state or a silent host exits with 1.
int RunStatus(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    termsim::Complain("usage: termsim status DIR");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 1;
  const ce::DeviceHostState host = ce::DeviceHostStatus(args[0]);
  if (host.kind == ce::DeviceHostState::kUnknown) {
    std::printf("device host: cannot tell whether it runs\n");
    termsim::Complain("cannot tell whether the device host runs: " + host.why);
    return 1;
  }
  if (host.kind == ce::DeviceHostState::kNotRunning) {
    std::printf("device host: not running\n");
    return 0;
  }
  std::printf("device host: running (pid %d)\n", static_cast<int>(host.pid));
  // No result means the host did not answer; an empty list is an answer and prints no device
  // lines.
  auto devices = ce::QueryHostDevices(args[0]);
  if (!devices) {
    std::printf("devices: the host does not answer\n");
    return 1;
  }
  for (const auto& d : *devices) {
    std::printf("  %s  %s  (%s)\n", ce::Utf16ToUtf8(d.name).c_str(), ce::Utf16ToUtf8(d.dll).c_str(),
                ce::Utf16ToUtf8(d.key).c_str());
  }
  // The board is optional here: if it cannot be opened, its lines are left out and the exit code
  // stays 0.
  if (auto board = ce::board::Board::Current()) {
    for (const std::string& line : ce::board::Describe(*board)) std::printf("%s\n", line.c_str());
  }
  return 0;
}

}  // namespace

TERMSIM_COMMAND("status", "DIR", "says what runs in the terminal (device host, devices) and its power, speed, display, battery", RunStatus);
