// WinMain: binds GetKeyMode of jq6xxapi by ordinal (the program is linked
// with the library, so it does not start when the library cannot load), makes
// the hidden window of class "vMorlanHotwatcher" and runs the message loop;
// the exit code is the quit code. Any number of instances may run.
#include <string>

#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/module.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/window.h"
#include "hotwatcher.h"
#include "jq6xxapi.h"
#include "key_mode_notify.h"

namespace hotwatcher {

std::int32_t (*GetKeyMode)() = nullptr;

namespace {

using namespace ce;

// The platform's "library initialisation failed", as when a linked library
// refuses to attach.
constexpr DWORD kLibraryNotReady = 0xC0000142;

DWORD WinMain(HINSTANCE instance) {
  HMODULE jq6xx = LoadLibrary(u"jq6xxapi.dll");
  GetKeyMode = jq6xx ? reinterpret_cast<jq6xx::NoArgFn>(GetProcAddressByOrdinal(jq6xx, jq6xx::kGetKeyMode)) : nullptr;
  if (!GetKeyMode) return kLibraryNotReady;

  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WatcherWndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kKeyModeWindowClass;
  RegisterClass(&wc);
  const std::u16string title = LoadString(instance, kTitleString);
  HWND hwnd = CreateWindow(kKeyModeWindowClass, title, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  MSG msg{};
  if (hwnd) {
    ShowWindow(hwnd, SW_HIDE);
    while (GetMessage(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  FreeLibrary(jq6xx);
  return static_cast<DWORD>(msg.wParam);
}

}  // namespace
}  // namespace hotwatcher

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"Hotwatcher",
                        [](const std::u16string&) { return hotwatcher::WinMain(ce::ProgramInstance()); });
}
