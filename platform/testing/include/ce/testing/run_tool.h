// The one way tests run a tool or a program as an operator would: a host
// process with its arguments and environment, giving its exit status and
// what it printed on both outputs.
//
//   auto r = ce::test::RunTool({"termsim", "status", dir});
//   ASSERT_EQ(r.status, 0) << r;
//
// args[0] is a path, or the name of a program built beside the tests (the
// set's `build/bin`: "termsim", "TransferRunner"). The environment is this
// process's own with `env` laid over it (`InTerminal(root)` starts it inside
// a terminal, as the terminal tool starts programs). The outputs go to files,
// not pipes, so a tool that prints much never blocks on a test that does not
// read. A program of the set hands its full 32-bit exit code beside the
// host's 8 bits; `code` has it.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ce::test {

// Variables set for the tool (an empty value sets the variable empty; a
// missing value, std::nullopt, removes it).
using ToolEnv = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The environment that puts a tool inside the terminal at `root` (the
// variables a program of the set finds its terminal by), with `more` after.
ToolEnv InTerminal(const std::filesystem::path& root, ToolEnv more = {});

struct ToolResult {
  // The status as a host shell sees it: 0..255 for an exit, 128 + n for a
  // signal n; -1 when it could not be started.
  int status = -1;
  // The full exit code: what a program of the set handed beside the host's
  // 8 bits, else the status.
  std::uint32_t code = 0xFFFFFFFF;
  bool timed_out = false;  // killed when its time was up
  std::string out;
  std::string err;
};
// "status 3, out: ..., err: ..." for failure messages.
std::ostream& operator<<(std::ostream& os, const ToolResult& r);

// The path of a program built beside the tests, or `name` itself when it
// holds a '/'.
std::filesystem::path ToolPath(const std::string& name);

// Runs a tool to its end (killed after `limit`).
ToolResult RunTool(const std::vector<std::string>& args, const ToolEnv& env = {},
                   std::chrono::milliseconds limit = std::chrono::minutes(2));

// A tool left running while the test goes on. It is killed (and reaped) if
// the test leaves it running, so a hung tool fails its test, not the suite.
class RunningTool {
 public:
  explicit RunningTool(const std::vector<std::string>& args, const ToolEnv& env = {});
  ~RunningTool();
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  int Pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }
  // True until the process has ended (and then it has been reaped).
  bool Running();
  void Signal(int sig) const;
  // What it has printed so far.
  std::string OutSoFar() const;
  std::string ErrSoFar() const;
  // Waits for its end; kills it when `limit` passes first.
  ToolResult Wait(std::chrono::milliseconds limit = std::chrono::minutes(2));

 private:
  void Reap(int wait_status);

  int pid_ = -1;
  std::optional<int> status_;
  std::optional<std::uint32_t> code_;
  std::filesystem::path dir_;
};

}  // namespace ce::test
