// Start: one copy, the library's connection, the main window with its
// command bar, then the message loop with the accelerators until the end.
#include "ce/common_controls.h"
#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "kxdemo.h"
#include "readerapps/instance_check.h"

namespace kxdemo {

namespace {

using namespace ce;

// Brings the program up and runs it on the main thread, with Demo() as the state shared with the
// window procedure. The instance is stored and the library connected before the window is created,
// because CreateWindowEx runs OnCreate, which uses both. The loop then runs until EndDemo posts
// the quit message.
constexpr char16_t kInstanceMutexName[] = u"KXDemo instance check";

bool RegisterDemoClass(HINSTANCE instance, const std::u16string& class_name) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DemoWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, kIconId);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = class_name.c_str();
  return RegisterClass(&wc) != 0;
}

}  // namespace

DWORD WinMain(HINSTANCE instance, int show) {
  DemoData& d = Demo();
  d.instance = instance;
  LoadPostalNames(instance);
  const std::u16string class_name = LoadString(instance, kStringWindowClass);
  const std::u16string title = LoadString(instance, kStringTitle);
  {
    // Held until the window exists, since FindWindow can find this copy only from then on.
    readerapps::InstanceCheck check(kInstanceMutexName);
    if (HWND running = FindWindow(class_name, title)) {
      SetForegroundWindow(running);
      return 0;
    }
    if (KXConnect() != KX_SUCCESS) {
      // Let go before the message box, which stays open until the operator closes it.
      check.Release();
      ShowError(kStringConnectFailed);
      return 0;
    }
    // The result is not looked at: without the class no window is created, and the null check
    // below ends the program.
    RegisterDemoClass(instance, class_name);
    d.window = CreateWindowEx(0, class_name, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  }
  if (!d.window) {
    KXDisconnect();
    return 0;
  }
  SendMessage(d.window, WM_SETICON, ICON_SMALL,
              reinterpret_cast<LPARAM>(LoadImage(instance, kIconId, IMAGE_ICON, 16, 16, 0)));
  ShowWindow(d.window, show);
  UpdateWindow(d.window);
  if (d.command_bar) CommandBar_Show(d.command_bar, 1);

  HACCEL accelerators = LoadAccelerators(instance, kAcceleratorsId);
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    // A translated key has already been sent as WM_COMMAND, so it must not be dispatched again.
    if (TranslateAccelerator(d.window, accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<DWORD>(msg.wParam);
}

}  // namespace kxdemo

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"KXDemo", [](const std::u16string&) {
    return kxdemo::WinMain(ce::ProgramInstance(), ce::SW_SHOW);
  });
}
