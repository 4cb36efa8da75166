/*
 * Runs the terminal tool as child processes against a temporary terminal folder and hands back
 * their exit codes. Constructing a ToolTerminal runs the init step to its end or throws, so later
 * runs find a terminal that is set up. Tool waits for its process, while StartRunner returns one
 * still running, owned by the caller. StatusLog makes this terminal current before it reads.
 */
#include "tool_terminal.h"

#include <signal.h>

#include "ce/terminal.h"
#include "kirp/test_files.h"

namespace e2e {

Process::Process(const std::filesystem::path& root, const std::vector<std::string>& argv)
    : tool_(argv, ce::test::InTerminal(root)) {}

// Nothing also comes back when the process never started.
std::optional<ce::DWORD> Process::Wait(std::chrono::seconds limit) {
  if (!tool_.Started()) return std::nullopt;
  const auto r = tool_.Wait(limit);
  if (r.timed_out) return std::nullopt;
  return r.code;
}

std::optional<ce::DWORD> Process::Interrupt() {
  tool_.Signal(SIGINT);
  return Wait();
}

ToolTerminal::ToolTerminal() {
  Process init(Root(), {"termsim", "init", Root().string()});
  const auto status = init.Wait();
  if (!status || *status != 0) throw std::runtime_error("termsim init failed in " + Root().string());
}

void ToolTerminal::Use() const { ce::Terminal::SetCurrent(Root()); }

// 65535 stands for a run that did not start or timed out.
int ToolTerminal::Tool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"termsim"};
  argv.insert(argv.end(), args.begin(), args.end());
  Process tool(Root(), argv);
  return static_cast<int>(tool.Wait().value_or(0xFFFF));
}

std::unique_ptr<Process> ToolTerminal::StartRunner(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"termsim", "run", Root().string(), "TransferRunner"};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Process>(Root(), argv);
}

std::string ToolTerminal::StatusLog() const {
  Use();
  return kirp::ReadTestFile("\\Windows\\KIRP_MRL.LOG").value_or("<no status log>");
}

}  // namespace e2e
