// Subcommands of the terminal tool. Each lives in its own file
// (src/cmd_<name>.cpp) and registers itself:
//
//   namespace {
//   int RunFoo(const std::vector<std::string>& args) { ... return 0; }
//   }
//   TERMSIM_COMMAND("foo", "DIR [X]", "does foo to a terminal", RunFoo);
//
// Steps of `termsim init` register the same way, so that each service can give
// a new terminal its defaults (registry values, hardware files) from its own
// file:
//
//   bool AddFooDefaults(const termsim::InitContext& ctx) { ... return true; }
//   TERMSIM_INIT_STEP(50, "foo defaults", AddFooDefaults);
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace termsim {

struct Command {
  const char* name;     // the subcommand's word
  const char* usage;    // its arguments, for help ("DIR COMMAND [ARGS...]")
  const char* summary;  // one line for `termsim help`
  // Runs with the arguments after the subcommand's word; returns the tool's exit status.
  int (*run)(const std::vector<std::string>& args);
};

bool RegisterCommand(const Command& command);
// Every registered subcommand, by name.
std::vector<Command> Commands();

// A step of `termsim init`. It runs with the new terminal chosen as the
// process's terminal (ce::Terminal::Current()), after the folder layout exists,
// and must leave an existing terminal's contents as they are (init can run
// again on a terminal to add what is missing).
struct InitContext {
  std::filesystem::path root;
};
struct InitStep {
  int order;         // steps run by order: 0 layout, 10 program files, 20 registry, 30 terminal.conf
  const char* name;  // for messages
  bool (*run)(const InitContext& ctx);
};

bool RegisterInitStep(const InitStep& step);
std::vector<InitStep> InitSteps();  // by order

// Chooses the terminal at `dir` for this process (ce::Terminal::SetCurrent);
// prints why and returns false when `dir` is not a terminal.
bool UseTerminal(const std::string& dir);

// Prints "termsim: <message>" to standard error.
void Complain(const std::string& message);

}  // namespace termsim

#define TERMSIM_CONCAT_INNER_(a, b) a##b
#define TERMSIM_CONCAT_(a, b) TERMSIM_CONCAT_INNER_(a, b)
#define TERMSIM_COMMAND(name, usage, summary, fn)                                    \
  static const bool TERMSIM_CONCAT_(termsim_command_registered_, __LINE__) [[maybe_unused]] = \
      ::termsim::RegisterCommand(::termsim::Command{name, usage, summary, fn})
#define TERMSIM_INIT_STEP(order, name, fn)                                             \
  static const bool TERMSIM_CONCAT_(termsim_init_step_registered_, __LINE__) [[maybe_unused]] = \
      ::termsim::RegisterInitStep(::termsim::InitStep{order, name, fn})
