// A run that leaves nothing of itself running when it is ended.
//
// The run (the process the operator started and may signal) forks a keeper,
// which starts the program and waits for it. Both adopt the orphans below
// them (child subreapers), so whatever the program starts, and whatever those
// start, stays below the run however it detaches (a new process group, a
// new session, a parent that ended):
// - the run killed (SIGKILL gives it no chance to act): the keeper is told by
//   its parent-death signal and kills everything below it;
// - the keeper killed: its program is told (it ends with its parent), and
//   the run, which now has the rest, kills that;
// - SIGINT or SIGTERM sent to the run: passed on to the program (its close
//   request); once it has ended, or after kCloseGrace if it does not, the
//   keeper kills everything else it started.
// Signals a terminal's keyboard sent to the whole process group (Ctrl+C)
// reach the program by themselves and are not passed on again; they ask the
// run to end all the same. A program that ends by itself leaves what it
// started running in the terminal, as on a terminal.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>

namespace termsim {

inline constexpr std::chrono::seconds kCloseGrace{20};

// Runs `program` in a keeper as above and returns the exit status for the
// run: the keeper's, or 128 + the signal that killed it. `program` starts
// the program, calls `started` with its pid at once, waits for its end and
// returns the tool's exit status.
int RunKept(const std::function<int(const std::function<void(pid_t)>& started)>& program);

}  // namespace termsim
