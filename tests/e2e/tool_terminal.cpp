#include "tool_terminal.h"

#include <signal.h>

#include "ce/process.h"
#include "ce/terminal.h"
#include "kirp/test_files.h"

namespace e2e {

std::filesystem::path ToolPath() { return ce::ProgramDir() / "termsim"; }

Process::Process(const std::filesystem::path& root, const std::vector<std::string>& argv)
    : pid_(ce::SpawnInTerminal(root, argv)) {
  if (pid_ > 0) {
    exit_ = std::async(std::launch::async, [pid = pid_] { return ce::WaitFullExitCode(pid); });
  }
}

Process::~Process() {
  if (exit_.valid() && exit_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    ::kill(pid_, SIGKILL);
    exit_.wait();
  }
}

std::optional<ce::DWORD> Process::Wait(std::chrono::seconds limit) {
  if (!exit_.valid()) return std::nullopt;
  if (exit_.wait_for(limit) != std::future_status::ready) {
    ::kill(pid_, SIGKILL);
    exit_.wait();
    exit_ = {};
    return std::nullopt;
  }
  return exit_.get();
}

std::optional<ce::DWORD> Process::Interrupt() {
  if (!exit_.valid()) return std::nullopt;
  ::kill(pid_, SIGINT);
  return Wait();
}

ToolTerminal::ToolTerminal() {
  Process init(Root(), {ToolPath().string(), "init", Root().string()});
  const auto status = init.Wait();
  if (!status || *status != 0) throw std::runtime_error("termsim init failed in " + Root().string());
}

void ToolTerminal::Use() const { ce::Terminal::SetCurrent(Root()); }

int ToolTerminal::Tool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{ToolPath().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  Process tool(Root(), argv);
  return static_cast<int>(tool.Wait().value_or(0xFFFF));
}

std::unique_ptr<Process> ToolTerminal::StartRunner(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{ToolPath().string(), "run", Root().string(), "TransferRunner"};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Process>(Root(), argv);
}

std::string ToolTerminal::StatusLog() const {
  Use();
  return kirp::ReadTestFile("\\Windows\\KIRP_MRL.LOG").value_or("<no status log>");
}

}  // namespace e2e
