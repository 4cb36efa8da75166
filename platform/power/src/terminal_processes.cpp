// The terminal's processes, found by the terminal their environment names.
#include <signal.h>

#include "ce/process_ending.h"
#include "ce/terminal_processes.h"

namespace ce {

std::vector<pid_t> TerminalProcesses(const std::filesystem::path& root) { return ProcessesOfTerminal(root); }

void HaltProcesses(const std::vector<pid_t>& pids) {
  for (pid_t p : pids) ::kill(p, SIGSTOP);
}

void ContinueProcesses(const std::vector<pid_t>& pids) {
  for (pid_t p : pids) ::kill(p, SIGCONT);
}

int EndTerminalProcesses(const std::filesystem::path& root) {
  return EndProcesses([&] { return ProcessesOfTerminal(root); });
}

}  // namespace ce
