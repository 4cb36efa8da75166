// The main window: empty but for its command bar. It runs the transfer
// dialog (command 100), ends the program when that dialog ends, and drops
// the link when the terminal resumes from suspend.
#include "ce/common_controls.h"
#include "ce/dialog.h"
#include "ce/message.h"
#include "ce/window.h"
#include "shell.h"

namespace kirp::shell {

using namespace ce;

ShellData& Shell() {
  static ShellData data;
  return data;
}

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ShellData& shell = Shell();
  switch (msg) {
    case WM_CREATE:
      shell.command_bar = CommandBar_Create(shell.instance, hwnd, kCommandBar);
      if (shell.command_bar) CommandBar_AddAdornments(shell.command_bar, 0, 0);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kRunTransferCommand) {
        DialogBox(shell.instance, kTransferDialog, hwnd, TransferDlgProc);
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (shell.command_bar) CommandBar_Destroy(shell.command_bar);
      shell.command_bar = nullptr;
      PostQuitMessage(static_cast<int>(shell.exit_code));
      return 0;
    case WM_POWERBROADCAST:
      // After a resume the link is gone: drop it, and the transfer fails on
      // its next link operation. Close is safe while the transfer thread uses
      // the link; the transport object lives as long as the job table.
      if (wp == PBT_APMRESUMESUSPEND && shell.table.link.transport) shell.table.link.transport->Close();
      return 1;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace kirp::shell
