// The terminal's processes, found by the terminal their environment names.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "ce/open_process.h"
#include "ce/process.h"
#include "ce/shared_region.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"

namespace ce {

namespace {

// The terminal tool acts on a terminal from outside: an operator's command
// (a key held, a wake source) is no program of the terminal, whatever its
// environment names.
bool IsTerminalTool(pid_t pid) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && exe.filename() == "termsim";
}

}  // namespace

std::vector<pid_t> TerminalProcesses(const std::filesystem::path& root) {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  const pid_t self = ::getpid();
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
    if (IsProcessOfTerminal(static_cast<DWORD>(pid), root) && ProcessAlive(static_cast<pid_t>(pid)) &&
        !IsTerminalTool(static_cast<pid_t>(pid))) {
      pids.push_back(static_cast<pid_t>(pid));
    }
  }
  ::closedir(proc);
  return pids;
}

void HaltProcesses(const std::vector<pid_t>& pids) {
  for (pid_t p : pids) ::kill(p, SIGSTOP);
}

void ContinueProcesses(const std::vector<pid_t>& pids) {
  for (pid_t p : pids) ::kill(p, SIGCONT);
}

int EndTerminalProcesses(const std::filesystem::path& root) {
  const std::vector<pid_t> pids = TerminalProcesses(root);
  for (pid_t p : pids) {
    ::kill(p, SIGKILL);
    ::kill(p, SIGCONT);  // a halted process goes too
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (pid_t p : pids) {
    while (ProcessAlive(p) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return static_cast<int>(pids.size());
}

}  // namespace ce
