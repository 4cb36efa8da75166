#include "ce/own_ids.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace ce {

namespace {

std::atomic<pid_t> g_pid{0};
thread_local pid_t t_tid = 0;

// In the child, on the thread that called fork: both ids are new there.
void ForgetInChild() {
  g_pid.store(0, std::memory_order_relaxed);
  t_tid = 0;
}

const bool g_registered = [] { return ::pthread_atfork(nullptr, nullptr, ForgetInChild) == 0; }();

}  // namespace

pid_t OwnPid() {
  pid_t pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0 || !g_registered) {
    pid = ::getpid();
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

pid_t OwnTid() {
  if (t_tid == 0 || !g_registered) t_tid = static_cast<pid_t>(::syscall(SYS_gettid));
  return t_tid;
}

}  // namespace ce
