// The device host: the process that runs a terminal's device manager (one per
// running terminal). Programs reach its devices through the device client
// (CreateFile on a device name); the terminal tool starts and stops it. It
// keeps in the terminal's run/ folder:
//
//   devices.sock     the socket programs connect to (owner-only; the peer's
//                    user is checked on both sides)
//   devicehost.lock  held while it runs
//   devicehost.pid   its process id
//   devicehost.log   what it reported (drivers started or refused)
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ce/device_manager.h"

namespace ce {

std::filesystem::path DeviceHostSocketPath(const std::filesystem::path& terminal_root);
std::filesystem::path DeviceHostLockPath(const std::filesystem::path& terminal_root);
std::filesystem::path DeviceHostPidPath(const std::filesystem::path& terminal_root);
std::filesystem::path DeviceHostLogPath(const std::filesystem::path& terminal_root);

// Whether the terminal's device host runs: it runs (the lock is held, or,
// with the lock free or its file gone, a device host process of the terminal
// is found; its pid from the pid file when that names it, else from its
// process), it does not, or this cannot be told (the lock file is there but
// cannot be opened, or a holder of the lock is no host: `why` says what
// stands in the way).
struct DeviceHostState {
  enum Kind { kNotRunning, kRunning, kUnknown } kind = kNotRunning;
  pid_t pid = 0;
  std::string why;
};
DeviceHostState DeviceHostStatus(const std::filesystem::path& terminal_root);

// The pid of the terminal's running device host, or nullopt (also when that
// cannot be told).
std::optional<pid_t> RunningDeviceHost(const std::filesystem::path& terminal_root);

// A device host process of the terminal other than the calling one (the
// program `devicehost` whose environment names the terminal), whatever its
// files in run/ say; nullopt when there is none.
std::optional<pid_t> DeviceHostProcess(const std::filesystem::path& terminal_root);

// Why the terminal cannot be started as it is: its registry is missing (it
// was not made with `termsim init`) or one of its stores is damaged (each
// line names the file and what is wrong). Empty when it can.
std::vector<std::string> TerminalStartProblems(const std::filesystem::path& terminal_root);

// Starts the device host of a terminal and waits until it serves its devices.
// False with the reason in `message` when it did not start (a damaged store
// is one: the host is not started on it), or when it cannot be told whether
// one runs; true when it already runs (and `message` says so).
bool StartDeviceHost(const std::filesystem::path& terminal_root, std::string* message);

// Stops the terminal as a power cut would: every process of the terminal
// ends (EndTerminalProcesses: its programs, host commands run in it and what
// they started), the host's drivers are not unloaded. The host is held still
// (SIGSTOP) meanwhile, so that it starts nothing more. False when the host
// could not be stopped or it cannot be told whether it runs; true (with a
// message) when it did not run, its programs ended all the same.
bool StopDeviceHost(const std::filesystem::path& terminal_root, std::string* message);

// The devices of the running host; nullopt when no host answers.
std::optional<std::vector<DeviceInfo>> QueryHostDevices(const std::filesystem::path& terminal_root);

}  // namespace ce
