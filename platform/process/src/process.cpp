// Processes of the terminal: CreateProcess starts the built program that a
// program file names, in the same terminal, and its handles wait for its end
// and give its full exit code.
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/own_ids.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "ce/thread.h"
#include "child_process.h"
#include "program_image.h"

namespace ce {

namespace {

// What the parent knows of one child: shared by its process and main-thread
// handles and by a watcher thread that reaps the child the moment it ends
// and wakes the terminal's waiters.
class ChildState {
 public:
  static std::shared_ptr<ChildState> Watch(pid_t pid) {
    auto state = std::shared_ptr<ChildState>(new ChildState(pid));
    std::thread([state] {
      DWORD code = *process::Reap(state->pid_, true, [&] { return state->TerminatedCode(); });
      {
        std::lock_guard g(state->m_);
        state->code_ = code;
      }
      NotifyWaiters();
    }).detach();
    return state;
  }
  bool Ended() { return Code().has_value(); }
  std::optional<DWORD> Code() {
    std::lock_guard g(m_);
    return code_;
  }
  bool Terminate(DWORD code) {
    std::lock_guard g(m_);
    if (code_ || terminated_code_) return false;
    terminated_code_ = code;
    ::kill(pid_, SIGKILL);
    return true;
  }

 private:
  explicit ChildState(pid_t pid) : pid_(pid) {}
  std::optional<DWORD> TerminatedCode() {
    std::lock_guard g(m_);
    return terminated_code_;
  }

  std::mutex m_;
  const pid_t pid_;
  std::optional<DWORD> code_;
  std::optional<DWORD> terminated_code_;
};

class ProcessHandle : public HandleObject, public Waitable {
 public:
  explicit ProcessHandle(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}
  const char* Kind() const override { return "process"; }
  Waitable* AsWaitable() override { return this; }
  DWORD TryAcquire() override { return state_->Ended() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
  ChildState& State() { return *state_; }

 private:
  std::shared_ptr<ChildState> state_;
};

class MainThreadHandle : public ThreadObject {
 public:
  explicit MainThreadHandle(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}
  bool Ended() override { return state_->Ended(); }
  DWORD ExitCode() override {
    auto code = state_->Code();
    return code ? *code : STILL_ACTIVE;
  }

 private:
  std::shared_ptr<ChildState> state_;
};

std::shared_ptr<ProcessHandle> ProcessOf(HANDLE h) {
  auto p = LookupHandleAs<ProcessHandle>(h);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

bool HasExtension(std::u16string_view path) {
  auto slash = path.find_last_of(u'\\');
  auto dot = path.find_last_of(u'.');
  return dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
}

// The paths a program name may stand for: a bare name is looked for in
// \Windows and then in the root; ".exe" is added when the name has no extension.
std::vector<std::u16string> CandidatePaths(std::u16string_view image) {
  std::u16string name(image);
  if (!HasExtension(name)) name += u".exe";
  if (name.find(u'\\') == std::u16string::npos) return {u"\\Windows\\" + name, u"\\" + name};
  if (name.front() != u'\\') name.insert(name.begin(), u'\\');
  return {name};
}

// Reads a program file through the file service: the program it names, or
// nullopt with the last error set.
std::optional<std::string> ReadProgramFile(const std::u16string& path) {
  HANDLE h = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
  if (!IsValidHandle(h)) return std::nullopt;
  std::string content(512, '\0');
  DWORD got = 0;
  BOOL ok = ReadFile(h, content.data(), static_cast<DWORD>(content.size()), &got);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  content.resize(got);
  auto name = ProgramNameFromImage(content);
  if (!name) SetLastError(ERROR_BAD_EXE_FORMAT);
  return name;
}

}  // namespace

BOOL CreateProcess(std::u16string_view image, std::u16string_view command_line, PROCESS_INFORMATION* info) {
  if (image.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!Terminal::HasCurrent()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  std::optional<std::string> program;
  std::u16string module_path;
  for (const auto& candidate : CandidatePaths(image)) {
    program = ReadProgramFile(candidate);
    if (program) {
      module_path = candidate;
      break;
    }
    DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) return 0;
  }
  if (!program) return 0;
  const auto host_program = ProgramDir() / *program;
  if (::access(host_program.c_str(), X_OK) != 0) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return 0;
  }
  std::vector<std::pair<std::string, std::string>> env{{process::kCommandLineEnv, Utf16ToUtf8(command_line)},
                                                       {process::kModulePathEnv, Utf16ToUtf8(module_path)}};
  if (process::ChildrenEndWithThisProcess()) env.emplace_back(process::kParentPidEnv, std::to_string(ce::OwnPid()));
  pid_t pid = process::Spawn(Terminal::Current().Root(), {host_program.string()}, env);
  if (pid < 0) return 0;
  auto state = ChildState::Watch(pid);
  PROCESS_INFORMATION pi{};
  pi.hProcess = InsertHandle(std::make_shared<ProcessHandle>(state));
  pi.hThread = InsertHandle(std::make_shared<MainThreadHandle>(state));
  pi.dwProcessId = static_cast<DWORD>(pid);
  pi.dwThreadId = static_cast<DWORD>(pid);
  if (info) {
    *info = pi;
  } else {
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  SetLastError(ERROR_SUCCESS);
  return 1;
}

BOOL GetExitCodeProcess(HANDLE h, DWORD* code) {
  auto p = ProcessOf(h);
  if (!p) return 0;
  auto c = p->State().Code();
  if (code) *code = c ? *c : STILL_ACTIVE;
  return 1;
}

BOOL TerminateProcess(HANDLE h, DWORD code) {
  auto p = ProcessOf(h);
  if (!p) return 0;
  if (!p->State().Terminate(code)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return 1;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(ce::OwnPid()); }

}  // namespace ce
