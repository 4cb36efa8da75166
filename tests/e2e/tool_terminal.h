// Terminals as an operator has them: made with the terminal tool (`termsim
// init`), programs started in them with `termsim run`, as processes of their
// own. The test reaches a terminal's files through the platform's file layer
// with that terminal made current.
#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/types.h"

namespace e2e {

// A host process started for a test inside a terminal (ce::test::RunningTool):
// it is killed if the test leaves it running (a hung run fails the test
// rather than the whole suite).
class Process {
 public:
  // Runs `argv` (argv[0] a host program or a program built beside the tests)
  // inside the terminal at `root`.
  Process(const std::filesystem::path& root, const std::vector<std::string>& argv);

  int Pid() const { return tool_.Pid(); }
  // The full exit code; nothing when the process did not end within `limit`
  // (it is killed then).
  std::optional<ce::DWORD> Wait(std::chrono::seconds limit = std::chrono::seconds(120));
  // Asks the process to stop (SIGINT) and waits for it.
  std::optional<ce::DWORD> Interrupt();

 private:
  ce::test::RunningTool tool_;
};

class ToolTerminal {
 public:
  ToolTerminal();  // termsim init on a fresh folder

  const std::filesystem::path& Root() const { return temp_.Root(); }
  // Makes this terminal the test's current one (for the file layer).
  void Use() const;
  // termsim with these arguments (the terminal's folder is not added): its exit status.
  int Tool(const std::vector<std::string>& args) const;
  // `termsim run DIR TransferRunner ARGS...`, started.
  std::unique_ptr<Process> StartRunner(const std::vector<std::string>& args) const;
  // The run's status log (\Windows\KIRP_MRL.LOG) as text.
  std::string StatusLog() const;

 private:
  ce::test::TempTerminal temp_;
};

}  // namespace e2e
