// The platform's first-start windows: the welcome program is told to end
// (and waited for, within a limit), the Owner and Date/Time property dialogs
// are closed.
#include "auto_setup.h"
#include "ce/handle.h"
#include "ce/open_process.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/message.h"
#include "ce/window.h"
#include "ce/window_messages.h"

namespace autosetup {

void CloseFirstStartWindows(bool japanese) {
  if (ce::HWND welcome = ce::FindWindow(u"WELCOME", {})) {
    ce::DWORD pid = 0;
    ce::GetWindowThreadProcessId(welcome, &pid);
    if (ce::HANDLE process = ce::OpenProcess(ce::PROCESS_ALL_ACCESS, 0, pid)) {
      ce::PostMessage(welcome, ce::WM_DESTROY, 0, 0);
      ce::WaitForSingleObject(process, kWelcomeEndWaitMs);
      ce::CloseHandle(process);
    }
  }
  for (const MessagePair* title : {&kOwnerTitle, &kDateTimeTitle})
    if (ce::HWND dialog = ce::FindWindow(u"Dialog", title->In(japanese))) ce::PostMessage(dialog, ce::WM_CLOSE, 0, 0);
}

}  // namespace autosetup
