// Terminals as an operator has them: made with the terminal tool (`termsim
// init`), programs started in them with `termsim run`, as processes of their
// own. The test reaches a terminal's files through the platform's file layer
// with that terminal made current.
#pragma once
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "ce/testing/temp_terminal.h"
#include "ce/types.h"

namespace e2e {

// A host process started for a test: it is killed if the test leaves it
// running (a hung run fails the test rather than the whole suite).
class Process {
 public:
  // Runs `argv` (argv[0] a host program) inside the terminal at `root`.
  Process(const std::filesystem::path& root, const std::vector<std::string>& argv);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  int Pid() const { return pid_; }
  // The exit status as the host shell sees it; nothing when the process did
  // not end within `limit` (it is killed then).
  std::optional<ce::DWORD> Wait(std::chrono::seconds limit = std::chrono::seconds(120));
  // Asks the process to stop (SIGINT) and waits for it.
  std::optional<ce::DWORD> Interrupt();

 private:
  int pid_ = -1;
  std::future<std::optional<ce::DWORD>> exit_;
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

std::filesystem::path ToolPath();

}  // namespace e2e
