// Start: one instance, the library's connection, the hidden window (whose
// creation loads the settings), the taskbar icon, then the message loop
// until the exit from the icon's menu.
#include "ce/gdi.h"
#include "ce/handle.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/sync.h"
#include "kxread.h"
#include "readerapps/error_message.h"

namespace kxread {

namespace {

using namespace ce;

// Held from the look for a running instance until this one's window exists,
// so that two starts at the same moment (the start-up folder and the
// operator) cannot both find none.
constexpr char16_t kInstanceMutexName[] = u"KXRead instance check";
constexpr DWORD kInstanceCheckWaitMs = 5000;

class InstanceCheck {
 public:
  InstanceCheck() : mutex_(CreateMutex(0, kInstanceMutexName)) {
    const DWORD taken = mutex_ ? WaitForSingleObject(mutex_.get(), kInstanceCheckWaitMs) : WAIT_FAILED;
    held_ = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
  }
  ~InstanceCheck() { Release(); }
  void Release() {
    if (held_) ReleaseMutex(mutex_.get());
    held_ = false;
  }

 private:
  UniqueHandle mutex_;
  bool held_ = false;
};

bool RegisterReaderClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = 0;
  wc.lpfnWndProc = ReaderWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  return RegisterClass(&wc) != 0;
}

void AddTrayIcon(ReaderData& r) {
  r.icon = NOTIFYICONDATA{};
  r.icon.cbSize = sizeof r.icon;
  r.icon.hWnd = r.window;
  r.icon.uID = kTrayIconId;
  r.icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  r.icon.uCallbackMessage = TrayCallbackMessage;
  r.icon.hIcon = static_cast<HICON>(LoadImage(r.instance, kIconId, IMAGE_ICON, 16, 16, 0));
  std::u16string_view tip(kProgramName);
  tip.copy(r.icon.szTip, std::size(r.icon.szTip) - 1);
  Shell_NotifyIcon(NIM_ADD, &r.icon);
}

}  // namespace

DWORD WinMain(HINSTANCE instance) {
  ReaderData& r = Reader();
  r.instance = instance;
  {
    InstanceCheck check;
    // A running KXRead is left as it is: its window is hidden, and bringing
    // it forward would take the foreground from the program that receives
    // the codes.
    if (FindWindow(kWindowClass, kWindowTitle)) return 0;
    if (KXConnect() != KX_SUCCESS) {
      check.Release();
      readerapps::ShowErrorMessage(instance, kProgramName, kStringConnectFailed);
      return 0;
    }
    if (!RegisterReaderClass(instance)) return 0;
    // Never shown. Its creation loads the settings (LoadReaderSettings).
    r.window = CreateWindowEx(0, kWindowClass, kWindowTitle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  }
  if (!r.window) {
    KXDisconnect();
    return 0;
  }
  AddTrayIcon(r);

  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  KXDisconnect();
  return static_cast<DWORD>(msg.wParam);
}

}  // namespace kxread

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"KXRead",
                        [](const std::u16string&) { return kxread::WinMain(ce::ProgramInstance()); });
}
