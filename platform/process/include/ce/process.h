// Processes of a terminal. Each program of the set is a host executable in
// build/bin; inside a terminal it has a program file (e.g. \Windows\KIRP_MRL.exe,
// a small image file naming the built program, written by `termsim init` and
// copied like any file). CreateProcess starts the program that such a file
// names, in the same terminal, with the command line passed whole; the full
// 32-bit exit code reaches the parent.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/handle.h"
#include "ce/types.h"

namespace ce {

struct PROCESS_INFORMATION {
  HANDLE hProcess;  // waitable, signalled when the process ends
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Starts the program whose program file is `image` (a path of the tree).
// FALSE with 2 when the file is missing, 193 (bad exe) when it names no program.
BOOL CreateProcess(std::u16string_view image, std::u16string_view command_line, PROCESS_INFORMATION* info);
BOOL GetExitCodeProcess(HANDLE h, DWORD* code);  // STILL_ACTIVE (259) while running
BOOL TerminateProcess(HANDLE h, DWORD code);
DWORD GetCurrentProcessId();
[[noreturn]] void ExitProcess(DWORD code);

// The command line this process was started with (without the program name).
const std::u16string& GetCommandLine();
// The program file of this process (e.g. u"\\Windows\\KIRP_MRL.exe").
const std::u16string& GetModulePath();

// Every program's main: sets up the platform for the terminal named by
// ORVIK_TERMINAL, refuses to run on a terminal whose stores are damaged (each
// named on standard error with what is wrong; exit code
// kExitStoreDamaged, nothing written to them), takes the command line (from
// CreateProcess, else the arguments joined by spaces), keeps the program file
// open as in use (read shared), attaches the libraries the program is linked
// with, runs `program`, detaches the libraries, and hands its full 32-bit
// code to the parent (returning the host status for main to return). The
// host's SIGINT and SIGTERM become the close request (below) for as long as
// the program runs.
//   int main(int argc, char** argv) { return ce::RunProgram(argc, argv, u"KIRP_MRL", WinMain); }
int RunProgram(int argc, char** argv, std::u16string_view program_name,
               const std::function<DWORD(const std::u16string& command_line)>& program);

// The platform's "file corrupt" status: a program refused to run because a
// store of its terminal is damaged.
inline constexpr DWORD kExitStoreDamaged = 0xC0000102;

// The close request: what the platform asks of a running program that is to
// end, as an operator's close would. The handlers take it, the newest first
// (a handler that returns true has taken it): those the program added, then
// the window system's, added as the process loads, which posts WM_CLOSE to
// every enabled top-level window of the process, as from its close button (a
// modal dialog ends as its Cancel does, the window it disabled is left alone;
// a main window as the program's close). A process that none takes it for
// ends at once, as a console program stopped with Ctrl+C does:
// exit code kExitClosedByRequest (its libraries are not detached). Requests
// that come once the program has returned are passed over.
inline constexpr DWORD kExitClosedByRequest = 0xC000013A;
int AddCloseRequestHandler(std::function<bool()> handler);  // an id for RemoveCloseRequestHandler
void RemoveCloseRequestHandler(int id);
void RequestClose();

// Programs of the set that this process starts from now on end when it ends,
// however it ends (killed too): the terminal tool's `run` asks for this, so
// that a program never outlives the command that runs it.
void EndChildrenWithThisProcess();

// The content of a program file naming `program` (termsim writes these), and
// the program a file names.
std::string ProgramImageContent(std::string_view program);
std::optional<std::string> ProgramNamedBy(const std::filesystem::path& host_file);

// Starts a host process inside the terminal (the terminal tool, tests):
// `argv[0]` a host executable; returns the pid, or -1.
int SpawnInTerminal(const std::filesystem::path& terminal_root, const std::vector<std::string>& argv);
// Waits for a process started by SpawnInTerminal and gives its full exit code
// (a program of the set hands its full code beside the host's 8 bits; a
// process ended by a signal gets 0xC0000005 for a memory fault, 0xC000001D for
// an illegal instruction, 0xC0000094 for an arithmetic fault, else 128 + the
// signal's number).
std::optional<DWORD> WaitFullExitCode(int pid);

// The 8-bit status a host shell sees for a full exit code: the code when it
// fits, else 255.
int HostExitStatus(DWORD code);

}  // namespace ce
