// Starting, stopping and finding a terminal's device host.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "ce/device_host.h"
#include "ce/open_process.h"
#include "ce/process_ending.h"
#include "ce/shared_region.h"
#include "ce/store_file.h"
#include "ce/terminal.h"
#include "device_wire.h"

namespace ce {

namespace {
// The environment variable through which the host is told the descriptor on
// which to say that it is ready.
constexpr const char* kReadyFdEnv = "ORVIK_DEVICEHOST_READY_FD";
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kStopLimit = std::chrono::seconds(10);

std::string LogTail(const std::filesystem::path& root) {
  std::ifstream in(DeviceHostLogPath(root));
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

enum class Lock { kFree, kHeld, kUnknown };

// Whether a host holds the lock; `why` says why that cannot be told.
Lock LockState(const std::filesystem::path& root, std::string* why = nullptr) {
  const auto path = DeviceHostLockPath(root);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Lock::kFree;  // no host has run yet
    if (why) *why = path.string() + " cannot be opened: " + std::strerror(errno);
    return Lock::kUnknown;
  }
  Lock state = Lock::kFree;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    state = errno == EWOULDBLOCK ? Lock::kHeld : Lock::kUnknown;
    if (state == Lock::kUnknown && why) *why = path.string() + " cannot be locked: " + std::strerror(errno);
  }
  ::close(fd);  // also lets go of the lock if this call took it
  return state;
}

bool IsDeviceHost(pid_t pid) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && exe.filename() == "devicehost";
}

// Waits until the process has ended, `limit` at most.
bool Ended(pid_t pid, std::chrono::steady_clock::duration limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (ProcessAlive(pid) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !ProcessAlive(pid);
}

}  // namespace

std::filesystem::path DeviceHostSocketPath(const std::filesystem::path& root) { return device_wire::SocketPath(root); }
std::filesystem::path DeviceHostLockPath(const std::filesystem::path& root) { return root / "run" / "devicehost.lock"; }
std::filesystem::path DeviceHostPidPath(const std::filesystem::path& root) { return root / "run" / "devicehost.pid"; }
std::filesystem::path DeviceHostLogPath(const std::filesystem::path& root) { return root / "run" / "devicehost.log"; }

std::optional<pid_t> DeviceHostProcess(const std::filesystem::path& root) {
  for (pid_t pid : ProcessesOfTerminal(root)) {
    if (IsDeviceHost(pid)) return pid;
  }
  return std::nullopt;
}

DeviceHostState DeviceHostStatus(const std::filesystem::path& root) {
  DeviceHostState state;
  switch (LockState(root, &state.why)) {
    case Lock::kFree:
      // A host whose lock file was taken away still holds it on its open
      // descriptor, and runs: it is found by its process.
      if (const auto host = DeviceHostProcess(root)) {
        state.kind = DeviceHostState::kRunning;
        state.pid = *host;
      }
      return state;
    case Lock::kUnknown:
      state.kind = DeviceHostState::kUnknown;
      return state;
    case Lock::kHeld:
      break;
  }
  // The pid file names the host, unless it is gone or left from an earlier
  // one (the host writes it once it serves): then the host is found by its
  // process.
  std::ifstream in(DeviceHostPidPath(root));
  long pid = 0;
  if (!(in >> pid) || pid <= 0 || !IsDeviceHost(static_cast<pid_t>(pid)) ||
      !IsProcessOfTerminal(static_cast<DWORD>(pid), root)) {
    pid = DeviceHostProcess(root).value_or(0);
  }
  if (pid <= 0) {
    state.kind = DeviceHostState::kUnknown;
    state.why = "a device host holds " + DeviceHostLockPath(root).string() + " but " +
                DeviceHostPidPath(root).string() + " does not give its process";
    return state;
  }
  state.kind = DeviceHostState::kRunning;
  state.pid = static_cast<pid_t>(pid);
  return state;
}

std::optional<pid_t> RunningDeviceHost(const std::filesystem::path& root) {
  const DeviceHostState state = DeviceHostStatus(root);
  if (state.kind != DeviceHostState::kRunning) return std::nullopt;
  return state.pid;
}

std::vector<std::string> TerminalStartProblems(const std::filesystem::path& root) {
  std::error_code ec;
  const auto registry = Terminal(root).RegistryDb();
  if (!std::filesystem::exists(registry, ec) && !std::filesystem::is_symlink(registry, ec)) {
    return {registry.string() + " is missing: the terminal has no registry (make it with `termsim init " +
            root.string() + "`)"};
  }
  return TerminalStoreProblems(root);
}

bool StartDeviceHost(const std::filesystem::path& root_in, std::string* message) {
  const std::filesystem::path root = std::filesystem::absolute(root_in);
  const DeviceHostState state = DeviceHostStatus(root);
  if (state.kind == DeviceHostState::kRunning) {
    *message = "the device host runs already (pid " + std::to_string(state.pid) + ")";
    return true;
  }
  if (state.kind == DeviceHostState::kUnknown) {
    *message = "cannot tell whether the device host runs: " + state.why;
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(root / "run", ec)) {
    *message = root.string() + " is not a terminal (no run/ folder): make one with `termsim init`";
    return false;
  }
  // The host is not started on a store that may be damaged: it would find no
  // drivers, and might write over what can still be saved.
  if (const auto problems = TerminalStartProblems(root); !problems.empty()) {
    *message = "the terminal is not started: " + problems.front();
    for (std::size_t i = 1; i < problems.size(); ++i) *message += "; " + problems[i];
    return false;
  }
  const std::filesystem::path program = ProgramDir() / "devicehost";
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    *message = "cannot make a pipe";
    return false;
  }
  const std::string log = DeviceHostLogPath(root).string();
  pid_t child = ::fork();
  if (child == 0) {
    // The host is a grandchild, so that it belongs to no caller.
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    int null = ::open("/dev/null", O_RDONLY);
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null >= 0) ::dup2(null, 0);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    int fd = ::dup(ready[1]);  // without close-on-exec
    ::setenv(kReadyFdEnv, std::to_string(fd).c_str(), 1);
    ::setenv(kTerminalEnv, root.c_str(), 1);
    ::execl(program.c_str(), "devicehost", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  if (child < 0) {
    ::close(ready[0]);
    *message = "cannot start a process";
    return false;
  }
  ::waitpid(child, nullptr, 0);
  // The host says "ready" once it serves its devices, or closes the pipe by
  // ending.
  std::string said;
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  while (said.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{ready[0], POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[64];
    ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buf, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  if (said.rfind("ready", 0) != 0) {
    std::string why = LogTail(root);
    *message = "the device host did not start" + (why.empty() ? std::string() : ": " + why);
    return false;
  }
  auto pid = RunningDeviceHost(root);
  *message = "device host started (pid " + (pid ? std::to_string(*pid) : std::string("?")) + ")";
  return true;
}

bool StopDeviceHost(const std::filesystem::path& root, std::string* message) {
  const DeviceHostState state = DeviceHostStatus(root);
  if (state.kind == DeviceHostState::kUnknown) {
    *message = "cannot tell whether the device host runs: " + state.why;
    return false;
  }
  const pid_t host = state.kind == DeviceHostState::kRunning ? state.pid : 0;
  // As a power cut: the host, held still, starts nothing more while every
  // other process of the terminal ends; then the host ends as it does at a
  // stop (its drivers not unloaded), and anything it still started goes too.
  if (host > 0) ::kill(host, SIGSTOP);
  int ended = EndProcesses([&] {
    auto pids = ProcessesOfTerminal(root);
    std::erase(pids, host);
    return pids;
  });
  bool stopped = true;
  if (host > 0) {
    ::kill(host, SIGTERM);
    ::kill(host, SIGCONT);
    if (!Ended(host, kStopLimit)) {
      ::kill(host, SIGKILL);
      stopped = Ended(host, kStopLimit);
    }
    ended += EndProcesses([&] { return ProcessesOfTerminal(root); });
  }
  const std::string programs = ended > 0 ? "; " + std::to_string(ended) + " program(s) ended" : "";
  if (!stopped) {
    *message = "the device host (pid " + std::to_string(host) + ") does not stop" + programs;
    return false;
  }
  if (host == 0) {
    *message = "the device host does not run" + programs;
    return true;
  }
  std::error_code ec;
  std::filesystem::remove(DeviceHostSocketPath(root), ec);
  std::filesystem::remove(DeviceHostPidPath(root), ec);
  *message = "device host stopped" + programs;
  return true;
}

}  // namespace ce
