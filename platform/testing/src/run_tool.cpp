/*
 * Starts a host process with posix_spawn and collects its result through files in a private
 * temporary folder: out, err and exit. The constructor builds arguments and environment and starts
 * the process; Running polls without blocking, and Reap records the status once the process has
 * ended. Wait loops over Running until the end or the time limit, then reads the files into a
 * ToolResult. status_ doubles as the mark that the process has been reaped, after which its pid
 * must not be used again. RunTool is construction followed by Wait.
 */
#include "ce/testing/run_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "ce/terminal.h"

extern char** environ;

namespace ce::test {
namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lays env over this process's variables and returns NAME=value strings. The map holds the values
// while order keeps the sequence in which names first came up; a removed name stays in order but
// is skipped at the end, as the map no longer has it.
std::vector<std::string> Environment(const ToolEnv& env) {
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = entry.substr(0, eq);
    if (!vars.count(name)) order.push_back(name);
    vars[name] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : env) {
    if (!value) {
      vars.erase(name);
      continue;
    }
    if (!vars.count(name)) order.push_back(name);
    vars[name] = *value;
  }
  std::vector<std::string> out;
  for (const auto& name : order) {
    const auto it = vars.find(name);
    if (it != vars.end()) out.push_back(name + "=" + it->second);
  }
  return out;
}

// The variable that names the file where a program of the set leaves its
// full exit code, and those that place it in a terminal.
constexpr const char* kExitFileVar = "ORVIK_EXIT_FILE";

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int HostStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const ToolResult& r) {
  os << "status " << r.status << (r.timed_out ? " (killed: out of time)" : "");
  if (!r.out.empty()) os << "\nout: " << r.out;
  if (!r.err.empty()) os << "\nerr: " << r.err;
  return os;
}

ToolEnv InTerminal(const std::filesystem::path& root, ToolEnv more) {
  // The path is made absolute so that it does not depend on the tool's working folder. The other
  // two variables are removed, so values this process was started with do not reach the tool;
  // entries in more come later and win.
  ToolEnv env{{"ORVIK_TERMINAL", std::filesystem::absolute(root).string()},
              {"ORVIK_COMMAND_LINE", std::nullopt},
              {"ORVIK_MODULE_PATH", std::nullopt}};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

std::filesystem::path ToolPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return ce::ProgramDir() / name;
}

RunningTool::RunningTool(const std::vector<std::string>& args, const ToolEnv& env) {
  if (args.empty()) return;
  char tmpl[] = "/tmp/orvik-tool-XXXXXX";
  if (!::mkdtemp(tmpl)) return;
  dir_ = tmpl;
  const std::string out = (dir_ / "out").string();
  const std::string err = (dir_ / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input comes from /dev/null, so a tool that reads it sees the end at once instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string path = ToolPath(args[0]).string();
  std::vector<std::string> argv_text(args);
  argv_text[0] = path;
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_text, which must stay unchanged until posix_spawn
  // has returned; envp depends on env_text in the same way.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  ToolEnv with_exit_file{{kExitFileVar, (dir_ / "exit").string()}};
  // The caller's entries come after the exit file's, so they win when both set the same name.
  with_exit_file.insert(with_exit_file.end(), env.begin(), env.end());
  std::vector<std::string> env_text = Environment(with_exit_file);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  pid_ = pid;
}

RunningTool::~RunningTool() {
  // Skipped once the process has been reaped, as the host may have given its pid to another
  // process. The waitpid after the kill keeps a zombie from staying behind.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

void RunningTool::Reap(int wait_status) {
  status_ = HostStatus(wait_status);
  // The host status is the fallback, replaced only when the exit file holds a number that fits 32
  // bits. A program that leaves 259 there exits with 259 & 0xFF = 3 for the host, so status_ is 3
  // and code_ is 259.
  code_ = static_cast<std::uint32_t>(*status_);
  std::ifstream in(dir_ / "exit");
  unsigned long long full = 0;
  if (in >> full && full <= 0xFFFFFFFFULL) code_ = static_cast<std::uint32_t>(full);
}

bool RunningTool::Running() {
  if (pid_ <= 0 || status_) return false;
  int st = 0;
  // WNOHANG returns 0 while the process still runs; its pid means it has ended and this call has
  // reaped it, so the status must be recorded now.
  const pid_t r = ::waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    Reap(st);
    return false;
  }
  return r == 0;
}

void RunningTool::Signal(int sig) const {
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::string RunningTool::OutSoFar() const { return dir_.empty() ? std::string() : ReadAll(dir_ / "out"); }
std::string RunningTool::ErrSoFar() const { return dir_.empty() ? std::string() : ReadAll(dir_ / "err"); }

ToolResult RunningTool::Wait(std::chrono::milliseconds limit) {
  ToolResult r;
  if (pid_ <= 0) {
    r.err = "could not start: " + std::string(std::strerror(errno));
    return r;
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::microseconds(200);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid_, SIGKILL);
      int st = 0;
      // The process may end by itself just before the kill; the status recorded is then its own,
      // though timed_out is still set.
      while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
      }
      Reap(st);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(pause);
    // Doubles from 200 microseconds up to 5 ms: short tools are noticed quickly, long ones cost
    // little polling.
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
  }
  r.status = status_.value_or(-1);
  r.code = code_.value_or(0xFFFFFFFF);
  r.out = OutSoFar();
  r.err = ErrSoFar();
  return r;
}

ToolResult RunTool(const std::vector<std::string>& args, const ToolEnv& env, std::chrono::milliseconds limit) {
  RunningTool tool(args, env);
  // The result holds copies of the output, so it outlives the folder that the destructor of tool
  // removes.
  return tool.Wait(limit);
}

}  // namespace ce::test
