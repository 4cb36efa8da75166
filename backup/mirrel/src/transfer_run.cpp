// KIRP_MRL, started from the program's folder with the run's command line and
// polled until it has ended: 0 is success, 0xF800 a transfer the operator
// stopped, anything else a failure. Meanwhile no window message is handled
// (KIRP_MRL shows its own window with a Cancel button); a close request of
// this program is passed on to KIRP_MRL.
#include "ce/message.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "ce/window.h"
#include "shell.h"

namespace mirrel::shell {

namespace {

constexpr ce::DWORD kSendPollMs = 1000;
constexpr ce::DWORD kReceivePollMs = 100;

// Closes the windows of the process `pid` that its operator could close
// now, as from their close boxes (KIRP_MRL's transfer dialog takes it as its
// Cancel); false when it has none yet.
bool CloseWindowsOf(ce::DWORD pid) {
  struct Search {
    ce::DWORD pid;
    bool closed;
  } search{pid, false};
  ce::EnumWindows(
      [](ce::HWND hwnd, ce::LPARAM param) -> ce::BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        ce::DWORD owner = 0;
        if (ce::GetWindowThreadProcessId(hwnd, &owner) != 0 && owner == s->pid && ce::IsWindowEnabled(hwnd)) {
          ce::PostMessage(hwnd, ce::WM_CLOSE, 0, 0);
          s->closed = true;
        }
        return 1;
      },
      reinterpret_cast<ce::LPARAM>(&search));
  return search.closed;
}

CopyResult RunTransfer(const Paths& paths, const std::u16string& command_line, ce::DWORD poll_ms, CopyResult failure) {
  if (StopRequested()) return kCopyCancelled;
  ce::PROCESS_INFORMATION pi{};
  if (!ce::CreateProcess(paths.transfer_program, command_line, &pi)) return failure;
  ce::CloseHandle(pi.hThread);
  Shell().transfer_process = pi.dwProcessId;
  ce::DWORD code = ce::STILL_ACTIVE;
  // A stop that came before KIRP_MRL had its window is passed on here.
  bool stop_passed_on = StopRequested() && PassStopToTransfer();
  do {
    ce::WaitForSingleObject(pi.hProcess, poll_ms);
    if (!ce::GetExitCodeProcess(pi.hProcess, &code)) code = failure;
    if (code == ce::STILL_ACTIVE && StopRequested() && !stop_passed_on) stop_passed_on = PassStopToTransfer();
  } while (code == ce::STILL_ACTIVE);
  Shell().transfer_process = 0;
  ce::CloseHandle(pi.hProcess);
  if (code == 0) return kCopyDone;
  return code == kTransferStopped ? kCopyCancelled : failure;
}

}  // namespace

bool PassStopToTransfer() {
  const ce::DWORD pid = Shell().transfer_process;
  return pid != 0 && CloseWindowsOf(pid);
}

std::u16string SendCommandLine(const Paths& paths, const SelectionFlags& selection) {
  std::u16string line = u"/Y={IrDA,,H} ";
  if (selection[kDateAndTime]) line += u"/T ";
  // A script path with a blank is quoted, so that it stays one name.
  const bool blank = paths.script.find(u' ') != std::u16string::npos;
  return line + u"/P " + (blank ? u"\"" + paths.script + u"\"" : paths.script);
}

CopyResult RunTransferForSend(const Paths& paths, const SelectionFlags& selection) {
  return RunTransfer(paths, SendCommandLine(paths, selection), kSendPollMs, kSendFailed);
}

CopyResult RunTransferForReceive(const Paths& paths) {
  return RunTransfer(paths, kReceiveCommandLine, kReceivePollMs, kReceiveFailed);
}

}  // namespace mirrel::shell
