// The about box: the program's name and version, in the middle of the main
// window's client area.
#include <algorithm>

#include "ce/dialog.h"
#include "kxdemo.h"

namespace kxdemo {

using namespace ce;

INT_PTR AboutDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      RECT client{}, own{};
      GetClientRect(Demo().window, &client);
      GetWindowRect(dialog, &own);
      const int x = std::max<LONG>(0, ((client.right - client.left) - (own.right - own.left)) / 2);
      const int y = std::max<LONG>(0, ((client.bottom - client.top) - (own.bottom - own.top)) / 2);
      SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wp));
        return 1;
      }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace kxdemo
