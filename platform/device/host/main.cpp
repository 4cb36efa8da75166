// devicehost: the device manager process of one running terminal (the one that
// ORVIK_TERMINAL names). It loads the drivers of the terminal's registry and
// serves their devices on run/devices.sock until it is told to stop (SIGTERM
// or SIGINT), which it does at once, as a power cut would.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "ce/device_host.h"
#include "ce/device_manager.h"
#include "ce/terminal.h"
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

}  // namespace

int main() {
  if (!ce::Terminal::HasCurrent()) {
    std::fprintf(stderr, "devicehost runs for a terminal: start it with `termsim start DIR`.\n");
    return 2;
  }
  const std::filesystem::path root = ce::Terminal::Current().Root();

  // One host per terminal: the lock is held for the process's life.
  int lock_fd = ::open(ce::DeviceHostLockPath(root).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0 || ::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    Log("another device host runs for " + root.string());
    return 1;
  }

  // Signals are taken by this thread alone, in sigwait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  static ce::DeviceManager manager(Log);  // lives to the process's end
  manager.ServeDevices();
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

  int sig = 0;
  for (;;) {
    if (sigwait(&stop, &sig) == 0 && sig != SIGHUP) break;
  }
  Log("stopping");
  std::error_code ec;
  std::filesystem::remove(ce::DeviceHostSocketPath(root), ec);
  std::filesystem::remove(ce::DeviceHostPidPath(root), ec);
  std::fflush(nullptr);
  ::_exit(0);  // as a power cut: the drivers are not unloaded
}
