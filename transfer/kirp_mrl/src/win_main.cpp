// WinMain: one instance, the main window, the command line (or the
// command-line dialog), the job table, then the transfer dialog and the
// message loop that ends with the transfer thread's exit code.
#include "ce/common_controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/handle.h"
#include "ce/input_panel.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/sync.h"
#include "ce/window.h"
#include "kirp/command_line.h"
#include "kirp/exit_code.h"
#include "kirp/kirp_settings.h"
#include "kirp/name_compare.h"
#include "kirp/text_convert.h"
#include "shell.h"

namespace kirp::shell {
namespace {

using namespace ce;

// Held while one start looks for a running instance and makes its main
// window, so that two starts at the same moment cannot both find none.
constexpr const char16_t* kInstanceMutexName = u"KIRP_MRL instance check";
// A start that waits this long without getting the mutex goes on without it: it still looks for a
// running window, but no longer excludes a start at the same moment.
constexpr DWORD kInstanceCheckWaitMs = 5000;

bool RegisterMainClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kMainWindowClass;
  return RegisterClass(&wc) != 0;
}

HWND CreateMainWindow(HINSTANCE instance, int show) {
  SIPINFO sip{};
  sip.cbSize = sizeof sip;
  SipGetInfo(&sip);
  const RECT& desk = sip.rcVisibleDesktop;
  HWND hwnd = CreateWindow(kMainWindowClass, kMainWindowTitle, WS_VISIBLE, desk.left, desk.top,
                           desk.right - desk.left, desk.bottom - desk.top - kCommandBarHeight, nullptr, nullptr,
                           instance, nullptr);
  if (!hwnd) return nullptr;
  SendMessage(hwnd, WM_SETICON, ICON_SMALL,
              reinterpret_cast<LPARAM>(LoadImage(instance, kProgramIcon, IMAGE_ICON, 16, 16, 0)));
  SendMessage(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIcon(instance, kProgramIcon)));
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  return hwnd;
}

// The settings name a link with an address: DEVNM is "COM1", "IRDA" or
// "LAN" (any case) and ADDR is not empty.
bool SettingsNameALink() {
  const auto device = ReadTextSetting(kSettingDeviceName);
  if (!device) return false;
  // EqualNoCase gives 0 for a match, so the device is refused when all three comparisons differ:
  // "lan" passes, "MODEM" does not.
  if (EqualNoCase(*device, "COM1") != 0 && EqualNoCase(*device, "IRDA") != 0 && EqualNoCase(*device, "LAN") != 0) return false;
  const auto address = ReadTextSetting(kSettingAddress);
  return address && !address->empty();
}

}  // namespace

// The length is limited twice: in characters before the conversion and in bytes after it, since
// one character can take two bytes in the code page. A line of 255 characters passes the first
// check, one of 256 does not. An empty line is a valid result, distinct from nullopt, and makes
// WinMain turn to the settings.
std::optional<std::string> ConvertCommandLine(std::u16string_view line) {
  if (line.size() > kCommandLineCharactersMax) return std::nullopt;
  if (line.empty()) return std::string();
  auto narrow = ToNarrow(line);
  if (!narrow || narrow->size() > kCommandLineMax) return std::nullopt;
  return narrow;
}

DWORD WinMain(HINSTANCE instance, HINSTANCE, const std::u16string& command_line, int show) {
  ShellData& shell = Shell();
  // Set before the main window is made: WM_CREATE arrives inside CreateWindow, and MainWndProc
  // builds the command bar with this instance.
  shell.instance = instance;
  InitCommonControls();
  shell.table = JobTable{};
  shell.flags.ClearTimeoutFlag();
  WriteStatusLog(shell.log, kLogReset);
  if (!RegisterMainClass(instance)) return kExitNoWindowOrSecondInstance;

  {
    const UniqueHandle check(CreateMutex(0, kInstanceMutexName));
    const DWORD taken = check ? WaitForSingleObject(check.get(), kInstanceCheckWaitMs) : WAIT_FAILED;
    // An abandoned mutex is owned as well: an earlier holder ended without releasing it. Both
    // results therefore oblige this start to release it on either path below.
    const bool held = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
    if (HWND running = FindWindow(kMainWindowClass, kMainWindowTitle)) {
      if (held) ReleaseMutex(check.get());
      SetForegroundWindow(running);
      return kExitNoWindowOrSecondInstance;
    }
    // The window must exist before the mutex is released, because it is what the next start looks
    // for.
    shell.main_window = CreateMainWindow(instance, show);
    if (held) ReleaseMutex(check.get());
  }
  if (!shell.main_window) return kExitNoWindowOrSecondInstance;

  auto line = ConvertCommandLine(command_line);
  if (!line) return kExitCommandLineNotConvertible;
  if (line->empty() && !SettingsNameALink()) {
    DialogBox(instance, kCommandLineDialog, shell.main_window, CommandLineDlgProc);
    // Cancel leaves the dialog's text empty, so an empty line can still reach the parser from
    // here.
    line = ConvertCommandLine(shell.dialog_text);
    if (!line) return kExitCommandLineNotConvertible;
  }
  shell.command_line = *line;

  if (ParseCommandLine(shell.table, shell.command_line) <= 0) return kExitCommandLineRejected;

  // This call lasts for the whole transfer. MainWndProc runs the modal transfer dialog inside it,
  // then destroys the main window, whose WM_DESTROY posts the quit message with the exit code. The
  // loop below then drains what is left in the queue up to that message.
  SendMessage(shell.main_window, WM_COMMAND, kRunTransferCommand, 0);

  HACCEL accelerators = LoadAccelerators(instance, kAccelerators);
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (accelerators && TranslateAccelerator(shell.main_window, accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (accelerators) DestroyAcceleratorTable(accelerators);
  // GetMessage returned 0 for WM_QUIT, whose wParam is the exit code given to PostQuitMessage.
  return static_cast<DWORD>(msg.wParam);
}

}  // namespace kirp::shell

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"KIRP_MRL", [](const std::u16string& line) {
    return kirp::shell::WinMain(ce::ProgramInstance(), nullptr, line, ce::SW_SHOW);
  });
}
