// Host processes started inside a terminal, and their full exit codes.
//
// The host keeps only 8 bits of an exit status, so a program of the set
// carries its full 32-bit code beside: RunProgram writes it to the file that
// ORVIK_EXIT_FILE names (in the terminal's run/ folder), and the parent reads
// and removes that file when it reaps the child.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ce/types.h"

namespace ce::process {

inline constexpr const char* kCommandLineEnv = "ORVIK_COMMAND_LINE";  // UTF-8, the whole command line
inline constexpr const char* kModulePathEnv = "ORVIK_MODULE_PATH";    // UTF-8, the program file's path
inline constexpr const char* kExitFileEnv = "ORVIK_EXIT_FILE";        // host path for the full exit code
inline constexpr const char* kParentPidEnv = "ORVIK_PARENT_PID";     // the program ends when this process ends

// Starts argv[0] (searched on PATH when it has no '/') in the terminal at
// `terminal_root` with `extra_env` added. Returns the pid, or -1 with the
// last error set.
pid_t Spawn(const std::filesystem::path& terminal_root, const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::string>>& extra_env);

// Reaps a child started by Spawn: its full exit code, or nullopt while it
// runs (`block` false). `terminated_code` tells, once the child has ended,
// the code given to TerminateProcess when the parent killed it.
std::optional<DWORD> Reap(pid_t pid, bool block,
                          const std::function<std::optional<DWORD>()>& terminated_code = {});

// The exit code of a host status that carries no full code beside.
DWORD ExitCodeFromStatus(int status);

// Writes the full code where the parent will look for it.
void WriteExitFile(const std::filesystem::path& file, DWORD code);

// Whether Spawn asks its children to end with this process.
bool ChildrenEndWithThisProcess();

// The running program (run_program.cpp): true once it has returned and is
// ending; EndProgramNow ends it at once with `code` handed to its parent.
bool ProgramEnding();
[[noreturn]] void EndProgramNow(DWORD code);

// Turns the host's SIGINT and SIGTERM into close requests (close_request.cpp):
// the calling thread and the threads it starts from now on leave them to a
// thread of their own.
void WatchCloseSignals();

}  // namespace ce::process
