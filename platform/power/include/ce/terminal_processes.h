// The processes that run in a terminal (each started for it: their
// environment names its root), for holding them while the terminal is off and
// ending them at a soft reset; and the programs of the start-up folder, which
// run once at every start.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace ce {

// The start-up folder of the terminal's file tree.
inline constexpr char16_t kStartupFolder[] = u"\\Windows\\\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7";

// Every process of the terminal at `root` but the calling one and the
// terminal tool's own (termsim, which acts on the terminal from outside).
std::vector<pid_t> TerminalProcesses(const std::filesystem::path& root);

// Stops (SIGSTOP) or continues (SIGCONT) the given processes.
void HaltProcesses(const std::vector<pid_t>& pids);
void ContinueProcesses(const std::vector<pid_t>& pids);

// Ends every process of the terminal but the calling one, also those started
// while it ends them, and waits (a few seconds at most) until they are gone.
// Returns how many there were.
int EndTerminalProcesses(const std::filesystem::path& root);

// Starts each program of the current terminal's start-up folder once (its
// program files, "*.exe", in name order) without waiting for them. Returns
// how many started.
int RunStartupPrograms();

}  // namespace ce
