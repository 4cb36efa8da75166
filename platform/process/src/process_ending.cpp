// Ending processes with everything they started: a process's tree and a
// terminal's processes, read from /proc.
#include "ce/process_ending.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "ce/open_process.h"
#include "ce/own_ids.h"
#include "ce/shared_region.h"

namespace ce {

namespace {

// Every process id in /proc but the caller's.
std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  const pid_t self = OwnPid();
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (end != e->d_name && *end == '\0' && pid > 0 && pid != self) pids.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return pids;
}

struct ProcessStat {
  pid_t parent = 0;
  bool ended = true;  // a zombie, or gone
};

// The parent and state fields of /proc/PID/stat (after the name in
// parentheses, which may itself hold spaces and parentheses).
ProcessStat StatOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  ProcessStat stat;
  if (!std::getline(in, line)) return stat;
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 4 >= line.size()) return stat;
  const char state = line[close + 2];
  stat.ended = state == 'Z' || state == 'X';
  stat.parent = static_cast<pid_t>(std::strtol(line.c_str() + close + 4, nullptr, 10));
  return stat;
}

// The terminal tool acts on a terminal from outside: an operator's command
// (a key held, a wake source, a run) is no program of the terminal, whatever
// its environment names.
bool IsTerminalTool(pid_t pid) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && exe.filename() == "termsim";
}

}  // namespace

bool AdoptOrphans() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

std::vector<pid_t> LiveDescendants() {
  std::multimap<pid_t, std::pair<pid_t, bool>> children;  // parent -> (child, ended)
  for (pid_t pid : AllProcesses()) {
    const ProcessStat stat = StatOf(pid);
    if (stat.parent > 0) children.emplace(stat.parent, std::make_pair(pid, stat.ended));
  }
  std::vector<pid_t> live;
  std::vector<pid_t> parents{OwnPid()};
  std::set<pid_t> seen;
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    auto [from, to] = children.equal_range(parent);
    for (auto it = from; it != to; ++it) {
      const auto [child, ended] = it->second;
      if (!seen.insert(child).second) continue;
      if (!ended) live.push_back(child);
      parents.push_back(child);
    }
  }
  return live;
}

std::vector<pid_t> ProcessesOfTerminal(const std::filesystem::path& root) {
  std::error_code ec;
  auto terminal = std::filesystem::weakly_canonical(std::filesystem::absolute(root), ec);
  if (ec) terminal = std::filesystem::absolute(root);
  // Those whose environment names the terminal, and below them what cleared
  // its environment; not the terminal tool, nor what another terminal owns.
  enum class Owner { kNone, kThis, kOther };
  struct Seen {
    pid_t pid;
    Owner owner;
  };
  std::multimap<pid_t, Seen> children;  // by parent
  std::vector<pid_t> pids;
  for (pid_t pid : AllProcesses()) {
    const ProcessStat stat = StatOf(pid);
    if (stat.ended || IsTerminalTool(pid)) continue;
    const auto named = TerminalOfProcess(static_cast<DWORD>(pid));
    const Owner owner = !named ? Owner::kNone : *named == terminal ? Owner::kThis : Owner::kOther;
    if (owner == Owner::kThis) pids.push_back(pid);
    children.emplace(stat.parent, Seen{pid, owner});
  }
  for (std::size_t i = 0; i < pids.size(); ++i) {
    auto [from, to] = children.equal_range(pids[i]);
    for (auto it = from; it != to; ++it) {
      if (it->second.owner == Owner::kNone) pids.push_back(it->second.pid);
    }
  }
  return pids;
}

int EndProcesses(const std::function<std::vector<pid_t>()>& find, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::set<pid_t> ended;
  for (;;) {
    const std::vector<pid_t> pids = find();
    if (pids.empty()) break;
    for (pid_t p : pids) {
      ::kill(p, SIGKILL);
      ::kill(p, SIGCONT);  // a halted process goes too
      ended.insert(p);
    }
    // A killed process is gone (or a zombie) within moments; the next look
    // finds what was started meanwhile.
    for (pid_t p : pids) {
      while (ProcessAlive(p) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return static_cast<int>(ended.size());
}

int EndDescendants() { return EndProcesses(LiveDescendants); }

}  // namespace ce
