// WinMain: the paths, one instance, the window class, the command flags, the
// main window and the message loop, whose quit code is the exit code.
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/handle.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/sync.h"
#include "ce/window.h"
#include "shell.h"

namespace mirrel::shell {

namespace {

using namespace ce;

// Held while one start looks for a running instance and makes its main
// window, so that two starts at the same moment cannot both find none.
constexpr const char16_t* kInstanceMutexName = u"Mirrel instance check";
constexpr DWORD kInstanceCheckWaitMs = 5000;

// What a start that does not run ends with: 0 in dialog mode, the failure of
// its run in command-line mode.
DWORD NotRun() {
  const DWORD flags = Shell().command_flags;
  if (flags & kSendFlag) return kSendFailed;
  if (flags & kReceiveFlag) return kReceiveFailed;
  return 0;
}

}  // namespace

void ShellData::ReleaseInstanceCheck() {
  if (instance_check) ReleaseMutex(instance_check);
  instance_check = nullptr;
}

void ShowHelp() {
  PROCESS_INFORMATION pi{};
  if (!CreateProcess(u"peghelp.exe", u"file:Kestrup.htm#Main_Contents", &pi)) return;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

DWORD WinMain(HINSTANCE instance, const std::u16string& command_line, int show) {
  ShellData& shell = Shell();
  shell.instance = instance;
  shell.paths = MakePaths(GetModulePath());
  shell.command_flags = ReadCommandFlags(command_line);
  keybd_event(0, 0, KEYEVENTF_KEYUP, 0);
  // A close request stops a run under way (noted here, and passed on at once
  // to a KIRP_MRL that runs); the window system's part then closes what the
  // operator could close: the dialog or box shown, the progress window (its
  // Cancel), the main window.
  AddCloseRequestHandler([] {
    Shell().stop_requested = true;
    PassStopToTransfer();
    return false;
  });

  const UniqueHandle check(CreateMutex(0, kInstanceMutexName));
  const DWORD taken = check ? WaitForSingleObject(check.get(), kInstanceCheckWaitMs) : WAIT_FAILED;
  if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) shell.instance_check = check.get();
  if (HWND running = FindWindow(kWindowClass, {})) {
    shell.ReleaseInstanceCheck();
    SetForegroundWindow(running);
    return NotRun();
  }
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, kProgramIcon);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kWindowClass;
  if (!RegisterClass(&wc)) {
    shell.ReleaseInstanceCheck();
    return NotRun();
  }
  // The window exists (and can be found) when WM_CREATE comes, which lets
  // the check go before a command-line run begins.
  HWND hwnd = CreateWindowEx(0, kWindowClass, LoadString(instance, kTextTitle), WS_VISIBLE, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  shell.ReleaseInstanceCheck();
  if (!hwnd) return NotRun();
  SendMessage(hwnd, WM_SETICON, ICON_SMALL,
              reinterpret_cast<LPARAM>(LoadImage(instance, kProgramIcon, IMAGE_ICON, 16, 16, 0)));
  SendMessage(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIcon(instance, kProgramIcon)));
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);

  HACCEL accelerators = LoadAccelerators(instance, kAccelerators);
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (accelerators && TranslateAccelerator(hwnd, accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (accelerators) DestroyAcceleratorTable(accelerators);
  return CommandLineMode() ? static_cast<DWORD>(msg.wParam) : 0;
}

}  // namespace mirrel::shell
