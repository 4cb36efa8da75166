// The close request: the handlers (the program's own, newest first, then the
// window system's, which it adds as the process loads), else the end of a
// console program; and the thread that turns the host's SIGINT and SIGTERM
// into it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ce/process.h"
#include "child_process.h"

namespace ce {

namespace {

struct Handlers {
  std::mutex lock;
  int next_id = 1;
  std::vector<std::pair<int, std::function<bool()>>> list;  // oldest first
};

Handlers& TheHandlers() {
  static auto* h = new Handlers;
  return *h;
}

}  // namespace

int AddCloseRequestHandler(std::function<bool()> handler) {
  Handlers& h = TheHandlers();
  std::lock_guard g(h.lock);
  h.list.emplace_back(h.next_id, std::move(handler));
  return h.next_id++;
}

void RemoveCloseRequestHandler(int id) {
  Handlers& h = TheHandlers();
  std::lock_guard g(h.lock);
  std::erase_if(h.list, [id](const auto& entry) { return entry.first == id; });
}

void RequestClose() {
  if (process::ProgramEnding()) return;
  std::vector<std::function<bool()>> handlers;
  {
    Handlers& h = TheHandlers();
    std::lock_guard g(h.lock);
    for (auto it = h.list.rbegin(); it != h.list.rend(); ++it) handlers.push_back(it->second);
  }
  for (const auto& handler : handlers) {
    if (handler()) return;
  }
  process::EndProgramNow(kExitClosedByRequest);
}

namespace process {

void WatchCloseSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  std::thread([signals] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals, &signal) == 0) RequestClose();
    }
  }).detach();
}

}  // namespace process

}  // namespace ce
