// WinMain: one instance (the named mutex), a main window that is never shown,
// and the power dialog run modally over it; the exit code is always 0.
#include <string>

#include "ce/common_controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/handle.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/sync.h"
#include "ce/window.h"
#include "wlan_power.h"

namespace wlanpower {
namespace {

using namespace ce;

// Filled during WM_CREATE, so it is already set when CreateWindowEx returns to WinMain; it stays
// null if the bar could not be made.
HWND g_command_bar = nullptr;

}  // namespace

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) {
    const HINSTANCE instance = ProgramInstance();
    g_command_bar = CommandBar_Create(instance, hwnd, kCommandBar);
    if (g_command_bar) {
      CommandBar_InsertMenubar(g_command_bar, instance, kMainMenu, 0);
      CommandBar_AddAdornments(g_command_bar, 0, 0);
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

DWORD WinMain(HINSTANCE instance) {
  HANDLE mutex = CreateMutex(0, kInstanceMutexName);
  if (!mutex) return 0;
  // Read straight after CreateMutex, before another call can replace the error code. When the name
  // already exists CreateMutex still returns a valid handle, which is why this path closes it.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {  // another instance runs
    CloseHandle(mutex);
    return 0;
  }

  const std::u16string title = LoadString(instance, kTitleString);
  const std::u16string class_name = LoadString(instance, kClassString);
  WNDCLASS wc{};
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, kProgramIcon);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // Points into class_name, which must stay alive until RegisterClass has run.
  wc.lpszClassName = class_name.c_str();
  RegisterClass(&wc);
  // Topmost, disabled and never shown: the owner of the dialog.
  HWND main = CreateWindowEx(WS_EX_TOPMOST, class_name, title, WS_DISABLED, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (main) {
    // Blocks until the dialog procedure calls EndDialog. The result is not looked at, so OK and
    // Cancel end the program alike.
    DialogBox(instance, kPowerDialog, main, PowerDlgProc);
    if (g_command_bar) CommandBar_Destroy(g_command_bar);
    g_command_bar = nullptr;
    // Posted before the loop starts: GetMessage hands out the messages still waiting, then returns
    // 0 for the quit, so the loop empties the queue and ends instead of waiting.
    PostQuitMessage(0);
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // Held through the whole dialog, so a second start during that time finds the name and leaves.
  CloseHandle(mutex);
  return 0;
}

}  // namespace wlanpower

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"WlanPower",
                        [](const std::u16string&) { return wlanpower::WinMain(ce::ProgramInstance()); });
}
