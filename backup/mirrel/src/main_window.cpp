// The main window: its command bar with the menu, the program's text and the
// Send and Receive buttons. In command-line mode the run happens as the
// window is made, and the window quits with its result.
#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "ce/window.h"
#include "shell.h"

namespace mirrel::shell {

using namespace ce;

ShellData& Shell() {
  static ShellData data;
  return data;
}

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ShellData& shell = Shell();
  switch (msg) {
    case WM_CREATE: {
      shell.ReleaseInstanceCheck();
      InitCommonControls();
      shell.main_window = hwnd;
      shell.command_bar = CommandBar_Create(shell.instance, hwnd, kCommandBar);
      if (shell.command_bar) {
        CommandBar_InsertMenubar(shell.command_bar, shell.instance, kMenu, 0);
        CommandBar_AddAdornments(shell.command_bar, 0, 0);
      }
      CreateWindow(u"Static", LoadString(shell.instance, kTextVersion), WS_CHILD | WS_VISIBLE, 24, 43, 192, 42, hwnd,
                   nullptr, shell.instance, nullptr);
      CreateWindow(u"Button", LoadString(shell.instance, kTextSendButton), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 24,
                   85, 192, 30, hwnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kCommandSend)),
                   shell.instance, nullptr);
      CreateWindow(u"Button", LoadString(shell.instance, kTextReceiveButton), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                   24, 159, 192, 30, hwnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kCommandReceive)),
                   shell.instance, nullptr);
      if (shell.command_flags & kSendFlag) PostQuitMessage(static_cast<int>(SendWithRetry()));
      if (shell.command_flags & kReceiveFlag) PostQuitMessage(static_cast<int>(ReceiveWithRetry()));
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kCommandSend:
        case kCommandReceive:
          EnableWindow(hwnd, 0);
          shell.run_underway = true;
          if (LOWORD(wp) == kCommandSend) {
            SendWithRetry();
          } else {
            ReceiveWithRetry();
          }
          shell.run_underway = false;
          EnableWindow(hwnd, 1);
          if (StopRequested()) DestroyWindow(hwnd);  // the close asked for during the run
          return 0;
        case kCommandCloseRequest:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case kCommandClose:
          if (shell.command_bar) CommandBar_Destroy(shell.command_bar);
          shell.command_bar = nullptr;
          PostQuitMessage(0);
          return 0;
        default:
          break;
      }
      break;
    case WM_CLOSE:
      // During a run (and in command-line mode, whose run is the program's
      // life) a close stops the run; the program ends once it has.
      if (shell.run_underway || CommandLineMode()) {
        shell.stop_requested = true;
        return 0;
      }
      break;
    case WM_HELP:
      ShowHelp();
      return 1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace mirrel::shell
