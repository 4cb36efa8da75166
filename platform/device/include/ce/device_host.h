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

// The pid of the terminal's running device host, or nullopt.
std::optional<pid_t> RunningDeviceHost(const std::filesystem::path& terminal_root);

// Starts the device host of a terminal and waits until it serves its devices.
// False with the reason in `message` when it did not start (or already runs:
// then true, and `message` says so).
bool StartDeviceHost(const std::filesystem::path& terminal_root, std::string* message);

// Stops it (as a power cut would: drivers are not unloaded). False when it
// could not be stopped; true (with a message) when it did not run.
bool StopDeviceHost(const std::filesystem::path& terminal_root, std::string* message);

// The devices of the running host; nullopt when no host answers.
std::optional<std::vector<DeviceInfo>> QueryHostDevices(const std::filesystem::path& terminal_root);

}  // namespace ce
