// termsim run DIR COMMAND [ARGS...]: runs a program of the set (by name or by
// the path of its program file) in the terminal; `termsim run DIR -- CMD
// [ARGS...]` runs a host command there. Exits with the program's exit code;
// a code that does not fit the host's 8 bits is printed and exits with 255.
//
// The program goes with the run: SIGINT and SIGTERM sent to the run are
// passed on to it (where they become its close request), and it is killed
// when the run ends in any other way (killed, too).
#include <signal.h>

#include <atomic>
#include <cstdio>

#include "ce/last_error.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "command.h"

namespace {

int Report(ce::DWORD code) {
  if (code > 255) std::fprintf(stderr, "termsim: exit code 0x%08X (%u)\n", code, code);
  return ce::HostExitStatus(code);
}

int RunHost(const std::vector<std::string>& argv) {
  int pid = ce::SpawnInTerminal(ce::Terminal::Current().Root(), argv);
  if (pid < 0) {
    termsim::Complain("cannot start " + argv[0] + " (error " + std::to_string(ce::GetLastError()) + ")");
    return 127;
  }
  auto code = ce::WaitFullExitCode(pid);
  return Report(code ? *code : 1);
}

std::atomic<pid_t> g_program{0};
std::atomic<int> g_held{0};  // a signal that came before the program had started

// Passes a signal on to the program. One that a terminal's keyboard sent
// (Ctrl+C) went to the program as well, being of the same process group.
extern "C" void PassOn(int signal, siginfo_t* info, void*) {
  if (info->si_code == SI_KERNEL) return;
  const pid_t program = g_program.load();
  if (program > 0) {
    ::kill(program, signal);
  } else {
    g_held = signal;
  }
}

void PassSignalsOn() {
  struct sigaction action {};
  action.sa_sigaction = PassOn;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  // The command line is the arguments joined by single spaces, as written
  // (quote inside an argument to keep a name with spaces together).
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + args[i];
  ce::PROCESS_INFORMATION pi{};
  ce::EndChildrenWithThisProcess();
  PassSignalsOn();
  if (!ce::CreateProcess(ce::Utf8ToUtf16(program), ce::Utf8ToUtf16(line), &pi)) {
    ce::DWORD e = ce::GetLastError();
    termsim::Complain("cannot start " + program + " (error " + std::to_string(e) + (e == ce::ERROR_FILE_NOT_FOUND ? ": no such program file" : e == ce::ERROR_BAD_EXE_FORMAT ? ": not a program of the set" : "") + ")");
    return 127;
  }
  g_program = static_cast<pid_t>(pi.dwProcessId);
  if (const int held = g_held.exchange(0)) ::kill(static_cast<pid_t>(pi.dwProcessId), held);
  ce::WaitForSingleObject(pi.hProcess, ce::INFINITE);
  g_program = 0;
  ce::DWORD code = 1;
  ce::GetExitCodeProcess(pi.hProcess, &code);
  ce::CloseHandle(pi.hThread);
  ce::CloseHandle(pi.hProcess);
  return Report(code);
}

int RunRun(const std::vector<std::string>& args) {
  if (args.size() < 2 || (args[1] == "--" && args.size() < 3)) {
    termsim::Complain("usage: termsim run DIR COMMAND [ARGS...]  or  termsim run DIR -- CMD [ARGS...]");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  if (args[1] == "--") return RunHost({args.begin() + 2, args.end()});
  return RunProgram(args[1], {args.begin() + 2, args.end()});
}

}  // namespace

TERMSIM_COMMAND("run", "DIR COMMAND [ARGS...] | DIR -- CMD [ARGS...]",
                "runs a program of the set (name or program-file path, e.g. KIRP_MRL or \\Windows\\KIRP_MRL.exe) "
                "or a host command in the terminal; exits with its exit code (255, with the full code printed, "
                "when it does not fit)",
                RunRun);
