// A program's start and end: the terminal and its stores, the command line,
// the module path, the program file held open as in use, the libraries'
// attach and detach, the close request and the end with its parent, and the
// full exit code handed to the parent.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "ce/file.h"
#include "ce/process.h"
#include "ce/store_file.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "child_process.h"
#include "module_table.h"

namespace ce {

namespace {

struct ProgramState {
  std::u16string command_line;
  std::u16string module_path;
  std::filesystem::path exit_file;
  HANDLE program_file = nullptr;
  std::once_flag finished;
  std::atomic<bool> ending{false};
  int host_status = 0;
};

ProgramState& State() {
  static auto* s = new ProgramState;
  return *s;
}

// Takes one of our variables out of the environment, so that nothing the
// program starts inherits it.
std::optional<std::string> TakeEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string value(v);
  ::unsetenv(name);
  return value;
}

// A program started by hand (not through CreateProcess) has its arguments
// joined as its command line.
std::u16string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return Utf8ToUtf16(line);
}

int Finish(DWORD code) {
  auto& s = State();
  s.ending = true;
  std::call_once(s.finished, [&] {
    process::DetachAllModules();
    if (IsValidHandle(s.program_file)) CloseHandle(s.program_file);
    s.program_file = nullptr;
    process::WriteExitFile(s.exit_file, code);
    s.host_status = HostExitStatus(code);
    std::fflush(nullptr);
  });
  return s.host_status;
}

// A program started by the terminal tool's `run` ends when that ends: the
// host kills it when its parent goes, and a parent gone before this could be
// asked for ends it here.
void EndWithParent(const std::optional<std::string>& parent) {
  if (!parent) return;
  const long pid = std::strtol(parent->c_str(), nullptr, 10);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (pid <= 0 || ::getppid() != static_cast<pid_t>(pid)) ::raise(SIGKILL);
}

// The terminal's stores that are damaged, each said; false when any is.
bool StoresSound(const std::string& name) {
  auto problems = TerminalStoreProblems(Terminal::Current().Root());
  std::error_code ec;
  if (problems.empty() && std::filesystem::exists(Terminal::Current().RegistryDb(), ec)) {
    if (auto problem = RegistryStoreProblem()) problems.push_back(*problem);
  }
  for (const auto& problem : problems) {
    std::fprintf(stderr, "%s: not started: %s; nothing was written to it.\n", name.c_str(), problem.c_str());
  }
  return problems.empty();
}

}  // namespace

namespace process {

bool ProgramEnding() { return State().ending.load(); }

void EndProgramNow(DWORD code) {
  auto& s = State();
  s.ending = true;
  WriteExitFile(s.exit_file, code);
  std::fflush(nullptr);
  ::_exit(HostExitStatus(code));
}

}  // namespace process

const std::u16string& GetCommandLine() { return State().command_line; }
const std::u16string& GetModulePath() { return State().module_path; }

int RunProgram(int argc, char** argv, std::u16string_view program_name,
               const std::function<DWORD(const std::u16string& command_line)>& program) {
  auto& s = State();
  auto line = TakeEnv(process::kCommandLineEnv);
  auto module = TakeEnv(process::kModulePathEnv);
  auto exit_file = TakeEnv(process::kExitFileEnv);
  EndWithParent(TakeEnv(process::kParentPidEnv));
  process::WatchCloseSignals();
  const std::string name = Utf16ToUtf8(program_name);
  if (!Terminal::HasCurrent()) {
    std::fprintf(stderr, "%s runs inside a simulated terminal: start it with `termsim run DIR %s`.\n",
                 name.c_str(), name.c_str());
    return 1;
  }
  if (exit_file) s.exit_file = *exit_file;
  if (!StoresSound(name)) return Finish(kExitStoreDamaged);
  s.command_line = line ? Utf8ToUtf16(*line) : JoinArguments(argc, argv);
  s.module_path = module ? Utf8ToUtf16(*module) : u"\\Windows\\" + std::u16string(program_name) + u".exe";
  // The program file stays open while the program runs: others can read it
  // but not write or delete it.
  s.program_file = CreateFile(s.module_path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  if (!process::AttachLinkedModules()) {
    std::fprintf(stderr, "%s: a library refused to start in this process.\n", name.c_str());
    return Finish(0xC0000142);  // the platform's "library initialisation failed"
  }
  return Finish(program(s.command_line));
}

void ExitProcess(DWORD code) { std::exit(Finish(code)); }

}  // namespace ce
