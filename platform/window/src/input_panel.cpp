// The input panel: its shown state is the terminal's (one panel on the
// screen), kept in the shared window table.
#include "ce/input_panel.h"

#include "ce/last_error.h"
#include "shared_table.h"
#include "window_system.h"

namespace ce {

BOOL SipShowIM(DWORD flags) {
  win::WithSharedTable([&](win::SharedTable& t) { t.input_panel_shown = (flags & SIPF_ON) ? 1 : 0; });
  return 1;
}

BOOL SipGetInfo(SIPINFO* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool shown = false;
  win::WithSharedTable([&](win::SharedTable& t) { shown = t.input_panel_shown != 0; });
  RECT work = win::WorkArea();
  info->fdwFlags = shown ? SIPF_ON : SIPF_OFF;
  info->rcSipRect = RECT{work.left, work.bottom - kInputPanelHeight, work.right, work.bottom};
  info->rcVisibleDesktop = work;
  if (shown) info->rcVisibleDesktop.bottom -= kInputPanelHeight;
  info->dwImDataSize = 0;
  info->pvImData = nullptr;
  return 1;
}

}  // namespace ce
