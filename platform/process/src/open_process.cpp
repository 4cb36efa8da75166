// OpenProcess: a handle on a running process of the same terminal (found by
// the terminal its environment names), signalled when that process ends.
#include <sys/types.h>

#include <fstream>
#include <iterator>

#include "ce/last_error.h"
#include "ce/open_process.h"
#include "ce/process.h"
#include "ce/shared_region.h"
#include "ce/sync.h"
#include "ce/terminal.h"

namespace ce {

namespace {

std::filesystem::path Canonical(const std::filesystem::path& p) {
  std::error_code ec;
  auto c = std::filesystem::weakly_canonical(std::filesystem::absolute(p), ec);
  return ec ? std::filesystem::absolute(p) : c;
}

// Another process is not ours to reap: its end is seen from its state, which
// the waits look at again every wait slice.
class OpenedProcess : public HandleObject, public Waitable {
 public:
  explicit OpenedProcess(pid_t pid) : pid_(pid) {}
  const char* Kind() const override { return "process"; }
  Waitable* AsWaitable() override { return this; }
  DWORD TryAcquire() override { return ProcessAlive(pid_) ? WAIT_TIMEOUT : WAIT_OBJECT_0; }

 private:
  const pid_t pid_;
};

}  // namespace

std::optional<std::filesystem::path> TerminalOfProcess(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  if (!in) return std::nullopt;
  const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = std::string(kTerminalEnv) + "=";
  for (std::size_t at = 0; at < env.size();) {
    std::size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    if (env.compare(at, key.size(), key) == 0) return Canonical(env.substr(at + key.size(), end - at - key.size()));
    at = end + 1;
  }
  return std::nullopt;
}

bool IsProcessOfTerminal(DWORD pid, const std::filesystem::path& root) {
  auto terminal = TerminalOfProcess(pid);
  return terminal && *terminal == Canonical(root);
}

HANDLE OpenProcess(DWORD, BOOL, DWORD pid) {
  const pid_t host_pid = static_cast<pid_t>(pid);
  if (pid == 0 || !Terminal::HasCurrent() || !ProcessAlive(host_pid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsProcessOfTerminal(pid, Terminal::Current().Root())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::make_shared<OpenedProcess>(host_pid));
}

}  // namespace ce
