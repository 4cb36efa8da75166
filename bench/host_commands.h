// What the benchmarks that drive terminals share: where the built programs
// are, and a host command run to its end.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The folder of the built programs: ORVIK_BIN, else the benchmark's own.
inline std::filesystem::path BinDir() {
  if (const char* env = std::getenv("ORVIK_BIN"); env && *env) return env;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Runs a host command and waits for it: its exit status (128 when a signal ended it).
inline int RunHost(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
