// Contrast's start and end: one instance, its window classes, the start-up
// reads of the settings, the main window, and the message loop, which hands
// TAB and RETURN to the current page whichever control has the focus.
#include "ce/common_controls.h"
#include "ce/gdi.h"
#include "ce/handle.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/sync.h"
#include "contrast_ids.h"
#include "display_settings.h"
#include "gauges.h"
#include "main_window.h"
#include "multiline_checkbox.h"
#include "page_support.h"
#include "pages.h"

namespace contrast {
namespace {

using namespace ce;

// Held while one start looks for a running instance and makes its window, so
// that two starts at the same moment cannot both find none.
constexpr char16_t kInstanceMutexName[] = u"Contrast instance check";
constexpr DWORD kInstanceCheckWaitMs = 5000;
constexpr DWORD kMainExStyle = 0x80000100;  // caption OK button, window edge
constexpr DWORD kMainStyle = 0x00C80000;    // caption, system menu

HWND CreateMainWindow(HINSTANCE instance, const std::u16string& title) {
  HWND main = CreateWindowEx(kMainExStyle, kMainClass, title, kMainStyle, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                             nullptr, instance, nullptr);
  if (!main) return nullptr;
  SendMessage(main, WM_SETICON, ICON_SMALL,
              reinterpret_cast<LPARAM>(LoadImage(instance, kProgramIcon, IMAGE_ICON, 16, 16, 0)));
  SendMessage(main, WM_SETICON, ICON_BIG,
              reinterpret_cast<LPARAM>(LoadImage(instance, kProgramIcon, IMAGE_ICON, 32, 32, 0)));
  ShowWindow(main, SW_SHOW);
  UpdateWindow(main);
  return main;
}

bool IsPageKey(const MSG& msg) {
  return (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && (msg.wParam == VK_TAB || msg.wParam == VK_RETURN);
}

}  // namespace

DWORD WinMain(HINSTANCE instance) {
  const std::u16string title = Text(kTitleString);
  const UniqueHandle check(CreateMutex(0, kInstanceMutexName));
  const DWORD taken = check ? WaitForSingleObject(check.get(), kInstanceCheckWaitMs) : WAIT_FAILED;
  const bool held = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
  const auto release = [&] {
    if (held) ReleaseMutex(check.get());
  };
  if (HWND running = FindWindow(kMainClass, title)) {
    SetForegroundWindow(running);
    release();
    return 0;
  }
  const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  if (!RegisterMainClass(instance)) {
    release();
    return 0;
  }
  RegisterPageClasses(instance);
  RegisterGaugeClasses(instance);
  RegisterCheckboxClasses(instance);

  StartUp();
  ClearOk();

  HWND main = CreateMainWindow(instance, title);
  release();
  if (!main) return 0;

  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (IsPageKey(msg) && CurrentPage()) msg.hwnd = CurrentPage();
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<DWORD>(msg.wParam);
}

}  // namespace contrast

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"Contrast",
                        [](const std::u16string&) { return contrast::WinMain(ce::ProgramInstance()); });
}
