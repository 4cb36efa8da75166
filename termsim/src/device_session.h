// What the device subcommands share: opening a device of a running terminal
// and sending it one control code.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ce/types.h"

namespace termsim {

struct ControlResult {
  ce::BOOL result = 0;
  ce::DWORD error = 0;
  ce::DWORD returned = 0;
  std::vector<unsigned char> in;
  std::vector<unsigned char> out;
};

// Sends `code` to `device` (e.g. "LED1:") of the current terminal with both
// buffers (an empty one is passed as none). nullopt, with the reason said,
// when the device cannot be opened.
std::optional<ControlResult> SendControl(const std::string& device, ce::DWORD code, std::vector<unsigned char> in,
                                         std::vector<unsigned char> out);

// Says that the terminal's device host does not run, when it does not; false then.
bool RequireRunningHost(const std::string& dir);

// termsim start and stop: `change` (starting or stopping the device host) on
// the terminal that args[0] names, and what came of it said; the exit status.
int ChangeHost(const std::vector<std::string>& args, const char* usage,
               bool (*change)(const std::filesystem::path& root, std::string* message));

}  // namespace termsim
