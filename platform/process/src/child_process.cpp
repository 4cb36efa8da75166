/*
 * Starts host processes in a terminal and recovers their 32-bit exit codes. Spawn gives each child
 * its own exit file path through the environment and remembers it by pid in a table under a lock.
 * The child's side hands its code to WriteExitFile, and Reap collects the host status, takes the
 * path out of the table, then reads and removes the file. A child that leaves no readable file
 * gets a code worked out from its host status.
 */
#include "child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "ce/last_error.h"
#include "ce/process.h"
#include "ce/terminal.h"

extern char** environ;

namespace ce::process {

namespace {

std::atomic<bool> g_children_end_with_us{false};

struct Children {
  std::mutex lock;
  std::map<pid_t, std::filesystem::path> exit_files;
};

Children& TheChildren() {
  // Allocated once and never freed, so the table stays usable while static objects are destroyed
  // at exit.
  static auto* c = new Children;
  return *c;
}

std::optional<DWORD> ReadExitFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  unsigned long long value = 0;
  // An empty or non-numeric file, or a value above 32 bits, counts as no code, and Reap falls back
  // to the host status.
  if (!(in >> value) || value > 0xFFFFFFFFULL) return std::nullopt;
  return static_cast<DWORD>(value);
}

// The '=' must follow the name directly, so a longer variable that merely begins with one of these
// names is kept.
bool IsOurs(const char* entry) {
  for (const char* name : {kTerminalEnv, kCommandLineEnv, kModulePathEnv, kExitFileEnv, kParentPidEnv}) {
    std::size_t n = std::strlen(name);
    if (std::strncmp(entry, name, n) == 0 && entry[n] == '=') return true;
  }
  return false;
}

}  // namespace

pid_t Spawn(const std::filesystem::path& terminal_root, const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::string>>& extra_env) {
  if (argv.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  static std::atomic<unsigned> counter{0};
  const auto root = std::filesystem::absolute(terminal_root);
  // The pid separates starters and the counter separates one starter's children: the second start
  // by process 412 uses exit-412-2.
  const auto exit_file =
      root / "run" / ("exit-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::error_code ec;
  // Pids get reused, so a leftover file of the same name could otherwise be read as this child's
  // code.
  std::filesystem::remove(exit_file, ec);

  // Inherited copies are dropped first, so the child can't take over this process's own exit file
  // or command line.
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (!IsOurs(*e)) env.emplace_back(*e);
  env.push_back(std::string(kTerminalEnv) + "=" + root.string());
  env.push_back(std::string(kExitFileEnv) + "=" + exit_file.string());
  for (const auto& [k, v] : extra_env) env.push_back(k + "=" + v);

  // These arrays point into the strings of `argv` and `env`, which must stay unchanged until the
  // spawn call returns.
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);

  // The child starts with no signal blocked, whatever the starter blocks for
  // a thread of its own to take (a program's close request, the terminal
  // tool's run), so that a host command ends on SIGTERM as usual.
  posix_spawnattr_t attributes;
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // The error comes back as the return value, not through errno.
  int rc = ::posix_spawnp(&pid, cargv[0], nullptr, &attributes, cargv.data(), cenv.data());
  ::posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(rc));
    return -1;
  }
  auto& c = TheChildren();
  std::lock_guard g(c.lock);
  c.exit_files[pid] = exit_file;
  return pid;
}

bool ChildrenEndWithThisProcess() { return g_children_end_with_us.load(); }

// Exit status 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
DWORD ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    switch (WTERMSIG(status)) {
      case SIGSEGV:
      case SIGBUS: return 0xC0000005;  // access violation
      case SIGILL: return 0xC000001D;  // illegal instruction
      case SIGFPE: return 0xC0000094;  // integer divide by zero
      default: return 128 + static_cast<DWORD>(WTERMSIG(status));
    }
  }
  return 1;
}

std::optional<DWORD> Reap(pid_t pid, bool block, const std::function<std::optional<DWORD>()>& terminated_code) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // Still running: the table entry stays for a later call.
  if (r == 0) return std::nullopt;
  std::filesystem::path exit_file;
  {
    auto& c = TheChildren();
    std::lock_guard g(c.lock);
    auto it = c.exit_files.find(pid);
    if (it != c.exit_files.end()) {
      exit_file = it->second;
      // Each entry serves one reap, since the host may give the pid to a new process afterwards.
      c.exit_files.erase(it);
    }
  }
  std::optional<DWORD> full;
  if (!exit_file.empty()) {
    full = ReadExitFile(exit_file);
    std::error_code ec;
    std::filesystem::remove(exit_file, ec);
  }
  if (r < 0) return full ? *full : 1;  // not our child (any more)
  // For a child ended by a signal, the terminator's code outranks the exit file, which in turn
  // outranks the signal's own code.
  if (WIFSIGNALED(status) && terminated_code)
    if (auto code = terminated_code()) return *code;
  if (full) return *full;
  return ExitCodeFromStatus(status);
}



void WriteExitFile(const std::filesystem::path& file, DWORD code) {
  if (file.empty()) return;
  // Written beside the target and then renamed, so a reader finds the whole code or no file.
  auto tmp = file;
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << code << "\n";
    if (!out.flush()) return;
  }
  std::rename(tmp.c_str(), file.c_str());
}

}  // namespace ce::process

namespace ce {

int SpawnInTerminal(const std::filesystem::path& terminal_root, const std::vector<std::string>& argv) {
  return process::Spawn(terminal_root, argv, {});
}

std::optional<DWORD> WaitFullExitCode(int pid) { return process::Reap(pid, true); }

void EndChildrenWithThisProcess() { process::g_children_end_with_us = true; }

// 255 stays 255, and 259 becomes 255 too instead of being cut to its low 8 bits, 3.
int HostExitStatus(DWORD code) { return code <= 255 ? static_cast<int>(code) : 255; }

}  // namespace ce
