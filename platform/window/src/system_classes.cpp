// The classes the platform registers for every process: dialogs, message
// boxes and the standard and common controls.
#include <mutex>

#include "ce/common_controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/message_box.h"
#include "dialog_internal.h"
#include "window_system.h"

namespace ce::win {
// Declared in ce::win, where the definitions are, so that the calls below link to them.
void RegisterStaticClass();
void RegisterButtonClass();
void RegisterEditClass();
void RegisterProgressClass();
void RegisterCommandBarClass();
void RegisterListClasses();
void RegisterUpDownClass();
void RegisterTabClass();
}  // namespace ce::win

namespace ce {

void EnsureSystemClasses() {
  // Later calls do nothing, and a thread that arrives during the first call waits until every
  // class is registered.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char16_t* name : {kDialogClass, kMessageBoxClass}) {
      WNDCLASS wc{};
      wc.lpfnWndProc = win::DialogWindowProc;
      // A class background may be a system colour number plus one in place of a brush; the one
      // keeps colour 0 apart from a null brush.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_STATIC + 1));
      wc.lpszClassName = name;
      win::RegisterSystemClass(wc);
    }
    win::RegisterStaticClass();
    win::RegisterButtonClass();
    win::RegisterEditClass();
    win::RegisterProgressClass();
    win::RegisterCommandBarClass();
    win::RegisterListClasses();
    win::RegisterUpDownClass();
    win::RegisterTabClass();
  });
}

void InitCommonControls() { EnsureSystemClasses(); }

// The structure is only tested for null and its contents are not read: all the classes are
// registered either way, even when the result is 0.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  EnsureSystemClasses();
  return icc != nullptr ? 1 : 0;
}

}  // namespace ce
