#include "kept_run.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <thread>

#include "ce/process_ending.h"
#include "command.h"

namespace termsim {

namespace {

std::atomic<pid_t> g_program{0};
std::atomic<int> g_held{0};  // a signal that came before the program had started
std::atomic<bool> g_asked_to_end{false};
std::atomic<bool> g_settled{false};  // the signal thread has handled every signal that came before

// The keeper's own signal through which its main thread waits until the
// signal thread has handled what came before it: pending signals are taken
// lowest number first, and SIGHUP, SIGINT and SIGTERM are below it.
int SettleSignal() { return SIGRTMIN; }

sigset_t SignalsOf(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  return set;
}

// The keeper's signals, taken on a thread of their own: the run's death
// (SIGHUP, its parent-death signal, with the keeper's parent changed), and
// SIGINT and SIGTERM passed on by the run.
void WatchSignals(pid_t run) {
  std::thread([run] {
    const sigset_t signals = SignalsOf({SIGINT, SIGTERM, SIGHUP, SettleSignal()});
    bool in_grace = false;  // asked to end: the program has until grace_ends
    auto grace_ends = std::chrono::steady_clock::now();
    for (;;) {
      siginfo_t info{};
      int signal;
      if (in_grace) {
        const auto left = std::max(std::chrono::nanoseconds(0), grace_ends - std::chrono::steady_clock::now());
        const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                            static_cast<long>(left.count() % 1000000000)};
        signal = ::sigtimedwait(&signals, &info, &wait);
      } else {
        signal = ::sigwaitinfo(&signals, &info);
      }
      if (signal < 0) {
        if (errno == EAGAIN) {  // the program did not end when asked: everything goes
          in_grace = false;
          ce::EndDescendants();
        }
        continue;
      }
      if (signal == SettleSignal()) {
        g_settled = true;
        g_settled.notify_all();
        continue;
      }
      if (::getppid() != run) {  // the run is gone
        ce::EndDescendants();
        std::fflush(nullptr);
        ::_exit(128 + SIGKILL);
      }
      if (signal == SIGHUP) continue;
      g_asked_to_end = true;
      if (info.si_code == SI_KERNEL) {
        // The keyboard's: it reached the program itself.
      } else if (const pid_t program = g_program.load(); program > 0) {
        ::kill(program, signal);
      } else {
        g_held = signal;
      }
      if (!in_grace) {
        in_grace = true;
        grace_ends = std::chrono::steady_clock::now() + kCloseGrace;
      }
    }
  }).detach();
}

int Keep(pid_t run, const std::function<int(const std::function<void(pid_t)>&)>& program) {
  ::prctl(PR_SET_PDEATHSIG, SIGHUP);
  if (::getppid() != run) return 128 + SIGKILL;  // gone before it could be asked: start nothing
  ce::AdoptOrphans();
  const sigset_t settle = SignalsOf({SettleSignal()});
  ::sigprocmask(SIG_BLOCK, &settle, nullptr);
  WatchSignals(run);
  const int status = program([](pid_t pid) {
    g_program = pid;
    if (const int held = g_held.exchange(0)) ::kill(pid, held);
  });
  g_program = 0;
  // The signal that ended the program (Ctrl+C, the run's death) may not have
  // been handled yet: wait for the signal thread to be through with it, and
  // with ending everything when the run has gone.
  ::kill(::getpid(), SettleSignal());
  g_settled.wait(false);
  if (g_asked_to_end) ce::EndDescendants();
  return status;
}

}  // namespace

int RunKept(const std::function<int(const std::function<void(pid_t)>& started)>& program) {
  // Blocked before the fork, so that the keeper has them blocked from its
  // first moment (its thread takes them); the run takes its own below.
  const sigset_t blocked = SignalsOf({SIGINT, SIGTERM, SIGHUP, SIGCHLD});
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  ce::AdoptOrphans();
  const pid_t run = ::getpid();
  std::fflush(nullptr);
  const pid_t keeper = ::fork();
  if (keeper == 0) return Keep(run, program);
  const sigset_t hangup = SignalsOf({SIGHUP});
  ::sigprocmask(SIG_UNBLOCK, &hangup, nullptr);  // a hangup ends the run, and with it the keeper's work
  if (keeper < 0) {
    Complain("cannot start a process");
    return 1;
  }
  const sigset_t taken = SignalsOf({SIGINT, SIGTERM, SIGCHLD});
  int status = 0;
  for (bool ended = false; !ended;) {
    siginfo_t info{};
    const int signal = ::sigwaitinfo(&taken, &info);
    if (signal == SIGCHLD) {
      // The keeper, or orphans it left to the run.
      int child_status = 0;
      for (pid_t child; (child = ::waitpid(-1, &child_status, WNOHANG)) > 0;) {
        if (child == keeper) {
          status = child_status;
          ended = true;
        }
      }
    } else if (signal > 0 && info.si_code != SI_KERNEL) {
      ::kill(keeper, signal);
    }
  }
  if (WIFSIGNALED(status)) {
    ce::EndDescendants();  // the keeper was killed: what it started came to the run
    return 128 + WTERMSIG(status);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace termsim
