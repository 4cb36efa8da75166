// KIRP_MRL, started from the program's folder with the run's command line and
// polled until it has ended: 0 is success, 0xF800 a transfer the operator
// stopped, anything else a failure. Meanwhile no window message is handled
// (KIRP_MRL shows its own window with a Cancel button).
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "shell.h"

namespace mirrel::shell {

namespace {

constexpr ce::DWORD kSendPollMs = 1000;
constexpr ce::DWORD kReceivePollMs = 100;

CopyResult RunTransfer(const Paths& paths, const std::u16string& command_line, ce::DWORD poll_ms, CopyResult failure) {
  ce::PROCESS_INFORMATION pi{};
  if (!ce::CreateProcess(paths.transfer_program, command_line, &pi)) return failure;
  ce::CloseHandle(pi.hThread);
  ce::DWORD code = ce::STILL_ACTIVE;
  do {
    ce::WaitForSingleObject(pi.hProcess, poll_ms);
    if (!ce::GetExitCodeProcess(pi.hProcess, &code)) code = failure;
  } while (code == ce::STILL_ACTIVE);
  ce::CloseHandle(pi.hProcess);
  if (code == 0) return kCopyDone;
  return code == kTransferStopped ? kCopyCancelled : failure;
}

}  // namespace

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
