// devicehost: the device manager process of one running terminal (the one that
// ORVIK_TERMINAL names). It loads the drivers of the terminal's registry and
// serves their devices on run/devices.sock until it is told to stop (SIGTERM
// or SIGINT), which it does at once, as a power cut would.
//
// It is also the terminal's power manager: a suspend runs every driver's
// PowerDown, halts the terminal's programs until a wake source and runs every
// PowerUp; a soft reset (the power controller told to reset) ends the
// terminal's programs and starts the host afresh in the same process. At
// every start, the first (termsim start) and each after a soft reset, it
// finishes an installation that was cut short and runs each program of the
// start-up folder once.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ce/board.h"
#include "ce/device_host.h"
#include "ce/device_manager.h"
#include "ce/install_journal.h"
#include "ce/power.h"
#include "ce/store_file.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"
#include "device_server.h"

namespace {

std::mutex g_log_lock;

void Log(const std::string& line) {
  std::lock_guard g(g_log_lock);
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  std::fprintf(stderr, "%s %s\n", stamp, line.c_str());
  std::fflush(stderr);
}

// Tells the starter (termsim start) how the start went.
void SayToStarter(const char* text) {
  const char* env = std::getenv("ORVIK_DEVICEHOST_READY_FD");
  if (env == nullptr) return;
  int fd = std::atoi(env);
  [[maybe_unused]] ssize_t n = ::write(fd, text, std::strlen(text));
  ::close(fd);
  ::unsetenv("ORVIK_DEVICEHOST_READY_FD");
}

// Set in the environment of the host that a soft reset starts, with the
// descriptor of the host's lock, which it keeps.
constexpr const char* kResetLockFdEnv = "ORVIK_DEVICEHOST_RESET_LOCK_FD";

// The terminal's programs halted while it is off.
std::mutex g_halted_lock;
std::vector<pid_t> g_halted;

void HaltPrograms(const std::filesystem::path& root) {
  std::lock_guard g(g_halted_lock);
  g_halted = ce::TerminalProcesses(root);
  ce::HaltProcesses(g_halted);
}

void ContinuePrograms() {
  std::lock_guard g(g_halted_lock);
  ce::ContinueProcesses(g_halted);
  g_halted.clear();
}

// The soft reset: the terminal's programs end, its registry and files stay,
// and the host starts again (its drivers without Deinit, as at a reset).
[[noreturn]] void SoftReset(const std::filesystem::path& root, int lock_fd) {
  Log("soft reset");
  ContinuePrograms();
  const int ended = ce::EndTerminalProcesses(root);
  if (ended > 0) Log(std::to_string(ended) + " program(s) ended");
  ::fcntl(lock_fd, F_SETFD, 0);
  ::setenv(kResetLockFdEnv, std::to_string(lock_fd).c_str(), 1);
  std::fflush(nullptr);
  ::execl("/proc/self/exe", "devicehost", static_cast<char*>(nullptr));
  Log(std::string("cannot start again: ") + std::strerror(errno));
  ::_exit(1);
}

}  // namespace

int main() {
  if (!ce::Terminal::HasCurrent()) {
    std::fprintf(stderr, "devicehost runs for a terminal: start it with `termsim start DIR`.\n");
    return 2;
  }
  const std::filesystem::path root = ce::Terminal::Current().Root();

  // One host per terminal: the lock is held for the process's life (and
  // across a soft reset, which starts the host again in the same process).
  int lock_fd = -1;
  const char* reset_lock = std::getenv(kResetLockFdEnv);
  const bool after_reset = reset_lock != nullptr;
  if (after_reset) {
    lock_fd = std::atoi(reset_lock);
    ::unsetenv(kResetLockFdEnv);
    ::fcntl(lock_fd, F_SETFD, FD_CLOEXEC);
  } else {
    lock_fd = ::open(ce::DeviceHostLockPath(root).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0 || ::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
      Log("another device host runs for " + root.string());
      return 1;
    }
    // A host whose lock file was taken away holds the old one: the lock we
    // got is then no proof, its process is.
    if (const auto other = ce::DeviceHostProcess(root)) {
      Log("another device host runs for " + root.string() + " (pid " + std::to_string(*other) + ")");
      return 1;
    }
  }
  // A terminal whose stores are missing or damaged is not started: its
  // drivers could not be found, and nothing must be written over the stores.
  const auto problems = ce::TerminalStartProblems(root);
  for (const std::string& problem : problems) Log("not started: " + problem);
  if (!problems.empty()) return 1;
  if (auto problem = ce::RegistryStoreProblem()) {
    Log("not started: " + *problem);
    return 1;
  }
  // An installation that a kill or a reset cut short is finished (complete)
  // or undone before any driver or program of the terminal sees its files
  // and keys.
  ce::FinishCutShortInstallation();
  if (auto board = ce::board::Board::Current()) {
    ce::board::StartBoard(*board, after_reset);
  } else {
    Log("cannot open the terminal's board in " + (root / "hardware").string());
  }

  // Signals are taken by this thread alone, in sigwait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  sigaddset(&stop, SIGUSR1);  // the power controller resets the terminal
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  static ce::DeviceManager manager(Log);  // lives to the process's end
  manager.ServeDevices();
  ce::SetPowerHandlers({[] { manager.PowerDown(); }, [] { manager.PowerUp(); }, [root] { HaltPrograms(root); },
                        [] { ContinuePrograms(); }});
  ce::board::SetResetHandler([] { ::kill(::getpid(), SIGUSR1); });
  int started = manager.LoadBuiltInDrivers();
  Log(std::to_string(started) + " device(s) started");

  static ce::DeviceServer server(manager);
  std::string error;
  if (!server.Listen(ce::DeviceHostSocketPath(root), &error)) {
    Log(error);
    return 1;
  }
  {
    std::ofstream pid(ce::DeviceHostPidPath(root), std::ios::trunc);
    pid << ::getpid() << "\n";
  }
  Log("serving the devices of " + root.string());
  SayToStarter("ready\n");
  Log(std::to_string(ce::RunStartupPrograms()) + " start-up program(s) started");

  int sig = 0;
  for (;;) {
    if (sigwait(&stop, &sig) != 0 || sig == SIGHUP) continue;
    if (sig == SIGUSR1) SoftReset(root, lock_fd);
    break;
  }
  Log("stopping");
  ContinuePrograms();  // a terminal stopped while off lets its programs go
  std::error_code ec;
  std::filesystem::remove(ce::DeviceHostSocketPath(root), ec);
  std::filesystem::remove(ce::DeviceHostPidPath(root), ec);
  std::fflush(nullptr);
  ::_exit(0);  // as a power cut: the drivers are not unloaded
}
