/*
 * Opens a device for a single control call, and gives start and stop one shared argument check and
 * report. SendControl relies on a terminal having been chosen already, while ChangeHost chooses it
 * itself through UseTerminal. Failures are told on standard error.
 */
#include "device_session.h"

#include <cstdio>

#include "ce/device_host.h"
#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/text.h"
#include "command.h"

namespace termsim {

std::optional<ControlResult> SendControl(const std::string& device, ce::DWORD code, std::vector<unsigned char> in,
                                         std::vector<unsigned char> out) {
  ce::UniqueHandle h(ce::CreateFile(ce::Utf8ToUtf16(device), ce::GENERIC_READ | ce::GENERIC_WRITE,
                                    ce::FILE_SHARE_READ | ce::FILE_SHARE_WRITE, ce::OPEN_EXISTING, 0));
  if (!h) {
    Complain("cannot open " + device + " (error " + std::to_string(ce::GetLastError()) + ")");
    return std::nullopt;
  }
  ControlResult r;
  // The buffers move into the result first, so the call works on the very bytes the caller gets
  // back.
  r.in = std::move(in);
  r.out = std::move(out);
  // Cleared before the call and read right after it, so that an earlier call's error is not
  // reported as this one's.
  ce::SetLastError(0);
  r.result = ce::DeviceIoControl(h.get(), code, r.in.empty() ? nullptr : r.in.data(),
                                 static_cast<ce::DWORD>(r.in.size()), r.out.empty() ? nullptr : r.out.data(),
                                 static_cast<ce::DWORD>(r.out.size()), &r.returned);
  r.error = ce::GetLastError();
  return r;
}

bool RequireRunningHost(const std::string& dir) {
  const ce::DeviceHostState host = ce::DeviceHostStatus(dir);
  if (host.kind == ce::DeviceHostState::kRunning) return true;
  // An undetermined state also gives false, but with its own reason instead of the advice to start
  // the terminal.
  if (host.kind == ce::DeviceHostState::kUnknown) {
    Complain("cannot tell whether the terminal is started: " + host.why);
    return false;
  }
  Complain("the terminal is not started: its device host does not run (termsim start " + dir + ")");
  return false;
}

int ChangeHost(const std::vector<std::string>& args, const char* usage,
               bool (*change)(const std::filesystem::path& root, std::string* message)) {
  // Status 2 means wrong usage, 1 a terminal or a change that failed.
  if (args.size() != 1) {
    Complain(std::string("usage: ") + usage);
    return 2;
  }
  if (!UseTerminal(args[0])) return 1;
  std::string message;
  if (!change(args[0], &message)) {
    Complain(message);
    return 1;
  }
  std::printf("%s\n", message.c_str());
  return 0;
}

}  // namespace termsim
