// notepad: the platform's plain text editor, a stand-in. One window titled
// "Notepad" whose client area is one multi-line edit (id 1) with the focus;
// it takes what is typed or pasted (Ctrl+V) and nothing else. Closing the
// window ends the program.
#include "ce/controls.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/window.h"

namespace {

using namespace ce;

constexpr char16_t kClass[] = u"Notepad";
constexpr char16_t kTitle[] = u"Notepad";
constexpr int kEditId = 1;

LRESULT NotepadProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      RECT client{};
      GetClientRect(hwnd, &client);
      CreateWindowEx(0, WC_EDIT, u"",
                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 0, 0,
                     client.right, client.bottom, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)),
                     nullptr, nullptr);
      return 0;
    }
    case WM_SIZE:
      MoveWindow(GetDlgItem(hwnd, kEditId), 0, 0, LOWORD(static_cast<std::uintptr_t>(lp)),
                 HIWORD(static_cast<std::uintptr_t>(lp)), 1);
      return 0;
    case WM_SETFOCUS:  // the window's focus is its edit's
      SetFocus(GetDlgItem(hwnd, kEditId));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

DWORD Notepad(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.lpfnWndProc = NotepadProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClass;
  if (!RegisterClass(&wc)) return 1;
  HWND window = CreateWindowEx(0, kClass, kTitle, WS_VISIBLE | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  SetForegroundWindow(window);
  SetFocus(GetDlgItem(window, kEditId));
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<DWORD>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"notepad", [](const std::u16string&) { return Notepad(ce::ProgramInstance()); });
}
