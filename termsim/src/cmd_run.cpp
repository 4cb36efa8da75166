// termsim run DIR COMMAND [ARGS...]: runs a program of the set (by name or by
// the path of its program file) in the terminal; `termsim run DIR -- CMD
// [ARGS...]` runs a host command there. Exits with the program's exit code;
// a code that does not fit the host's 8 bits is printed and exits with 255.
//
// A run ended from outside leaves nothing of itself running (kept_run.h):
// SIGINT and SIGTERM are passed on to the program (where they become its
// close request), and when the run is killed, or has been asked to end,
// everything the program started goes too, children of children included.
#include <cstdio>

#include "ce/last_error.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "command.h"
#include "kept_run.h"

namespace {

using Started = std::function<void(pid_t)>;

int Report(ce::DWORD code) {
  if (code > 255) std::fprintf(stderr, "termsim: exit code 0x%08X (%u)\n", code, code);
  return ce::HostExitStatus(code);
}

int RunHost(const std::vector<std::string>& argv, const Started& started) {
  int pid = ce::SpawnInTerminal(ce::Terminal::Current().Root(), argv);
  if (pid < 0) {
    termsim::Complain("cannot start " + argv[0] + " (error " + std::to_string(ce::GetLastError()) + ")");
    return 127;
  }
  started(pid);
  auto code = ce::WaitFullExitCode(pid);
  return Report(code ? *code : 1);
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, const Started& started) {
  // The command line is the arguments joined by single spaces, as written
  // (quote inside an argument to keep a name with spaces together).
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + args[i];
  ce::PROCESS_INFORMATION pi{};
  ce::EndChildrenWithThisProcess();
  if (!ce::CreateProcess(ce::Utf8ToUtf16(program), ce::Utf8ToUtf16(line), &pi)) {
    ce::DWORD e = ce::GetLastError();
    termsim::Complain("cannot start " + program + " (error " + std::to_string(e) +
                      (e == ce::ERROR_FILE_NOT_FOUND   ? ": no such program file"
                       : e == ce::ERROR_BAD_EXE_FORMAT ? ": not a program of the set"
                                                       : "") +
                      ")");
    return 127;
  }
  started(static_cast<pid_t>(pi.dwProcessId));
  ce::WaitForSingleObject(pi.hProcess, ce::INFINITE);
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
  return termsim::RunKept([&](const Started& started) {
    if (args[1] == "--") return RunHost({args.begin() + 2, args.end()}, started);
    return RunProgram(args[1], {args.begin() + 2, args.end()}, started);
  });
}

}  // namespace

TERMSIM_COMMAND("run", "DIR COMMAND [ARGS...] | DIR -- CMD [ARGS...]",
                "runs a program of the set (name or program-file path, e.g. KIRP_MRL or \\Windows\\KIRP_MRL.exe) "
                "or a host command in the terminal; exits with its exit code (255, with the full code printed, "
                "when it does not fit)",
                RunRun);
