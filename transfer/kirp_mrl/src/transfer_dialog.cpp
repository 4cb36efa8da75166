// The transfer dialog (103): it starts the transfer thread, shows what the
// status display writes into its fields, relays Cancel and timer 1 to the
// transports through the transfer flags, and ends when the thread has ended
// (with the "End Status" box first when DISP asks for it).
#include <string>
#include <utility>

#include "ce/common_controls.h"
#include "ce/dialog.h"
#include "ce/handle.h"
#include "ce/message.h"
#include "ce/message_box.h"
#include "ce/text.h"
#include "ce/thread.h"
#include "ce/window.h"
#include "kirp/exit_code.h"
#include "kirp/status_log.h"
#include "kirp/transfer_thread.h"
#include "shell.h"

namespace kirp::shell {
namespace {

using namespace ce;

// Posted to the dialog on its opening: display mode 1 hides the dialog once
// the modal loop has shown it.
constexpr UINT kHideForDisplayMode = WM_USER + 100;
// Posted by the transfer thread as its last step, so that the dialog ends at
// once rather than at the thread watch's next tick (which stays, in case).
constexpr UINT kTransferThreadEnding = WM_USER + 101;
// Posted by the transfer thread when it handed the status display's writes
// to a mailbox that was empty: the dialog shows what the mailbox holds.
constexpr UINT kShowFieldWrites = WM_USER + 102;
// How long the dialog waits for the thread to be gone after that message.
constexpr DWORD kThreadEndingWaitMs = 1000;

void Shrink(HWND hwnd) { MoveWindow(hwnd, 0, 0, 0, 0, 1); }

void ApplyDisplayMode(HWND dialog) {
  ShellData& shell = Shell();
  switch (shell.table.link.displayMode) {
    case kDisplayHidden:
      PostMessage(dialog, kHideForDisplayMode, 0, 0);
      break;
    case kDisplayShrunk:
      GetWindowRect(dialog, &shell.remembered_rect);
      Shrink(dialog);
      Shrink(shell.main_window);
      break;
    default:
      break;
  }
}

bool StartTransferThread() {
  ShellData& shell = Shell();
  const TransferThreadSetup setup{&shell.table, &shell.log, &shell.flags, &shell.fields};
  const HWND dialog = shell.transfer_dialog;
  shell.transfer_thread = CreateThread(
      [setup, dialog]() -> DWORD {
        const DWORD code = TransferThread(setup);
        PostMessage(dialog, kTransferThreadEnding, 0, 0);
        return code;
      },
      0, nullptr);
  return shell.transfer_thread != nullptr;
}

void EndWhenThreadHasEnded(HWND dialog) {
  ShellData& shell = Shell();
  DWORD code = STILL_ACTIVE;
  if (shell.transfer_thread && GetExitCodeThread(shell.transfer_thread, &code) && code == STILL_ACTIVE) return;
  KillTimer(dialog, kThreadWatchTimer);
  shell.exit_code = code;
  if (shell.table.jobs[0].disp == 1) {
    MessageBox(shell.main_window, Utf8ToUtf16(FormatLogHex(code)), u"End Status", MB_OK);
  }
  if (shell.transfer_thread) CloseHandle(shell.transfer_thread);
  shell.transfer_thread = nullptr;
  shell.transfer_dialog = nullptr;
  EndDialog(dialog, 0);
}

}  // namespace

void DialogTimerFlags::StartTimer(std::uint32_t ms) { SetTimer(Shell().transfer_dialog, kTimeoutTimer, ms, nullptr); }

void DialogTimerFlags::StopTimer() { KillTimer(Shell().transfer_dialog, kTimeoutTimer); }

void DialogFields::Gather(std::vector<Write>& into, Write write) {
  // A later write of a field takes the place of an earlier one.
  for (Write& w : into) {
    if (w.field == write.field) {
      w = std::move(write);
      return;
    }
  }
  into.push_back(std::move(write));
}

void DialogFields::SetFieldText(int field, std::u16string_view text) {
  Gather(pending_, {field, std::u16string(text)});
}

void DialogFields::SetProgressBar(int position) { Gather(pending_, {kFieldProgressBar, {}, position}); }

void DialogFields::EndOfWrites(bool more_soon) {
  if (more_soon || pending_.empty()) return;
  bool was_empty = false;
  {
    std::lock_guard g(lock_);
    was_empty = mailbox_.empty();
    for (Write& w : pending_) Gather(mailbox_, std::move(w));
  }
  pending_.clear();
  const HWND dialog = Shell().transfer_dialog;
  if (was_empty && dialog != nullptr) PostMessage(dialog, kShowFieldWrites, 0, 0);
}

std::vector<DialogFields::Write> DialogFields::Take() {
  std::lock_guard g(lock_);
  return std::exchange(mailbox_, {});
}

namespace {

void ShowFieldWrites(HWND dialog, const std::vector<DialogFields::Write>& writes) {
  for (const DialogFields::Write& w : writes) {
    if (w.field == kFieldProgressBar) {
      SendMessage(GetDlgItem(dialog, kFieldProgressBar), PBM_SETPOS, static_cast<WPARAM>(w.position), 0);
    } else {
      SetDlgItemText(dialog, w.field, w.text);
    }
  }
}

}  // namespace

INT_PTR TransferDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  ShellData& shell = Shell();
  switch (msg) {
    case WM_INITDIALOG:
      shell.progress_bar = GetDlgItem(dialog, kFieldProgressBar);
      SendMessage(shell.progress_bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      SendMessage(shell.progress_bar, PBM_SETSTEP, 1, 0);
      shell.transfer_dialog = dialog;
      shell.activations = 0;
      if (!StartTransferThread()) {
        // Nothing ran: the run ends as one that could not start its window work.
        shell.exit_code = kExitNoWindowOrSecondInstance;
        EndDialog(dialog, 0);
        return 1;
      }
      SetTimer(dialog, kThreadWatchTimer, kThreadWatchPeriodMs, nullptr);
      ApplyDisplayMode(dialog);
      return 1;
    case kShowFieldWrites: ShowFieldWrites(dialog, shell.fields.Take()); return 1;
    case kTransferThreadEnding:
      if (shell.transfer_thread) WaitForSingleObject(shell.transfer_thread, kThreadEndingWaitMs);
      EndWhenThreadHasEnded(dialog);
      return 1;
    case kHideForDisplayMode:
      Shrink(dialog);
      Shrink(shell.main_window);
      ShowWindow(dialog, SW_HIDE);
      ShowWindow(shell.main_window, SW_HIDE);
      return 1;
    case WM_ACTIVATE:
      if (shell.table.link.displayMode == kDisplayShrunk && LOWORD(wp) != WA_INACTIVE) {
        // The first activation is the dialog's own showing; later ones bring it back.
        if (++shell.activations > 1) {
          const RECT& r = shell.remembered_rect;
          MoveWindow(dialog, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
        }
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL) {
        // The dialog stays until the thread ends; the waiting transport takes the flag.
        shell.flags.SetStopFlag();
        return 1;
      }
      return 0;
    case WM_TIMER:
      if (wp == kThreadWatchTimer) {
        EndWhenThreadHasEnded(dialog);
      } else {
        shell.flags.SetTimeoutFlag();
      }
      return 1;
    case WM_HELP:
      ShowHelp(u"PegHelp");
      return 1;
    default:
      return 0;
  }
}

}  // namespace kirp::shell
