// Processes of the terminal that this process did not start: a handle to
// wait for one's end, and the terminal a process belongs to.
#pragma once
#include <filesystem>
#include <optional>

#include "ce/handle.h"
#include "ce/types.h"

namespace ce {

// A handle on a running process of this terminal (its id as CreateProcess and
// GetWindowThreadProcessId give it), signalled when it ends; the access asked
// for is not checked. Null with 87 for an id that is no running process of
// this terminal.
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001F0FFF;
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD process_id);

// The terminal a process's environment names (canonical), when it names one.
std::optional<std::filesystem::path> TerminalOfProcess(DWORD process_id);
// True when a process's environment names the terminal at `root`.
bool IsProcessOfTerminal(DWORD process_id, const std::filesystem::path& root);

}  // namespace ce
