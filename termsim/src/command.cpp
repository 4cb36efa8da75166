/*
 * Collects the subcommands and init steps that source files register during static initialization,
 * and hands out sorted copies. Sorting waits until reading because the registration order across
 * files is unspecified. A directory is checked before it becomes the process's terminal.
 */
#include "command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ce/terminal.h"

namespace termsim {

namespace {

// Built on first call, so a registration from another file's initializer finds a constructed list.
std::vector<Command>& CommandList() {
  static std::vector<Command> list;
  return list;
}

std::vector<InitStep>& StepList() {
  static std::vector<InitStep> list;
  return list;
}

}  // namespace

bool RegisterCommand(const Command& command) {
  CommandList().push_back(command);
  return true;
}

std::vector<Command> Commands() {
  auto list = CommandList();
  std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  return list;
}

bool RegisterInitStep(const InitStep& step) {
  StepList().push_back(step);
  return true;
}

std::vector<InitStep> InitSteps() {
  auto list = StepList();
  // Steps with equal order go by name, not by link order.
  std::stable_sort(list.begin(), list.end(), [](const InitStep& a, const InitStep& b) {
    return a.order != b.order ? a.order < b.order : std::strcmp(a.name, b.name) < 0;
  });
  return list;
}

bool UseTerminal(const std::string& dir) {
  std::error_code ec;
  const std::filesystem::path root(dir);
  // The error_code overloads give false for a missing path instead of throwing.
  if (!std::filesystem::is_directory(root / "fs", ec) || !std::filesystem::is_directory(root / "run", ec)) {
    Complain("\"" + dir + "\" is not a terminal (make one with `termsim init " + dir + "`)");
    return false;
  }
  ce::Terminal::SetCurrent(root);
  return true;
}

void Complain(const std::string& message) { std::fprintf(stderr, "termsim: %s\n", message.c_str()); }

}  // namespace termsim
