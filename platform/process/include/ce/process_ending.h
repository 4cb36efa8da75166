// Ending processes together with everything they started.
//
// Two ways to know what belongs together, both read from /proc:
// - a process's descendants. A process that runs programs for an operator
//   (the terminal tool's `run`) adopts the orphans among them
//   (AdoptOrphans, a child subreaper), so a program that leaves a child
//   behind, or a host command that forks, detaches and changes its process
//   group, stays below it and is found by a walk of its tree;
// - the processes of a terminal: those whose environment names its root
//   (ORVIK_TERMINAL, which the platform sets for every process it starts in
//   a terminal and which their own children inherit), whoever started them,
//   and the descendants of those that cleared their environment.
//
// Ending is SIGKILL, looked at again until nothing is found any more: a
// process that forked between a look and its kill is found by the next look.
// A process halted (SIGSTOP) is continued so that the kill takes it.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace ce {

// Orphans among this process's descendants become its children instead of
// init's (PR_SET_CHILD_SUBREAPER). False when the host refuses.
bool AdoptOrphans();

// The descendants of this process that have not ended (zombies left out).
std::vector<pid_t> LiveDescendants();

// Every running process of the terminal at `root` but the calling one and
// the terminal tool's own (termsim acts on a terminal from outside: a `run`,
// a key pressed): those whose environment names the terminal, and their
// descendants whose environment names none.
std::vector<pid_t> ProcessesOfTerminal(const std::filesystem::path& root);

// Kills what `find` gives, and again what it gives then, until it gives
// nothing or `limit` has passed (a process that cannot be killed). Returns
// how many different processes were killed.
int EndProcesses(const std::function<std::vector<pid_t>()>& find,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));

// Kills every descendant of this process (EndProcesses of LiveDescendants).
int EndDescendants();

}  // namespace ce
