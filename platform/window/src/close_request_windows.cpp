// The window system's part of the close request (ce/process.h): WM_CLOSE to
// every top-level window of the process that an operator could close now, as
// from its close button. Added as the process loads, so that the program's
// own handlers, added later, come first.
#include <vector>

#include "ce/message.h"
#include "ce/process.h"
#include "ce/window.h"

namespace ce {

namespace {

// The process's enabled top-level windows: a modal dialog, not the window it
// disabled.
std::vector<HWND> ClosableWindows() {
  std::vector<HWND> windows;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        DWORD pid = 0;
        if (GetWindowThreadProcessId(hwnd, &pid) != 0 && pid == GetCurrentProcessId() && IsWindowEnabled(hwnd)) {
          reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
        }
        return 1;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

const int g_close_windows [[maybe_unused]] = AddCloseRequestHandler([] {
  const std::vector<HWND> windows = ClosableWindows();
  for (HWND hwnd : windows) PostMessage(hwnd, WM_CLOSE, 0, 0);
  return !windows.empty();
});

}  // namespace

}  // namespace ce
