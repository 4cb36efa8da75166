// The dialog manager's keyboard: TAB and Shift+TAB between tab stops, arrows
// within a group, RETURN for the default button, ESC for Cancel.
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "dialog_internal.h"
#include "window_system.h"

namespace ce {

using namespace win;

namespace {

// Turns keys typed in a dialog into focus moves and button presses. IsDialogMessage asks the
// control that received the key, through WM_GETDLGCODE, what it wants to keep; other navigation
// keys go to MoveFocus or Press. Remaining messages of the dialog are translated and dispatched
// here, so a caller must not dispatch a message again after a nonzero return. Press ignores a
// disabled control but still sends the command when no control has the id, so ESC works without a
// Cancel button.
void Press(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (c && !IsWindowEnabled(c)) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(c));
}

void MoveFocus(HWND target) {
  if (!target) return;
  SetFocus(target);
  LRESULT code = SendMessage(target, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_HASSETSEL) SendMessage(target, EM_SETSEL, 0, -1);
}

}  // namespace

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !dialog) return 0;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return 0;
  if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
    BYTE key = static_cast<BYTE>(msg->wParam);
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool wants_all = (code & DLGC_WANTALLKEYS) != 0;
    if (msg->message == WM_KEYDOWN && !wants_all) {
      switch (key) {
        case VK_TAB:
          // The break leaves only the switch, so the key is dispatched to the control below.
          if (code & DLGC_WANTTAB) break;
          MoveFocus(GetNextDlgTabItem(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0));
          return 1;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(dialog, GetFocus(), key == VK_LEFT || key == VK_UP);
          if (next && next != GetFocus()) {
            MoveFocus(next);
            // Arrows also click an automatic radio button they reach; other members of the group
            // just get the focus.
            LRESULT next_code = SendMessage(next, WM_GETDLGCODE, 0, 0);
            if ((next_code & DLGC_RADIOBUTTON) &&
                (static_cast<DWORD>(GetWindowLong(next, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
              SendMessage(next, BM_CLICK, 0, 0);
          }
          return 1;
        }
        case VK_RETURN: {
          HWND focus = GetFocus();
          LRESULT fcode = focus ? SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0;
          int id;
          // A focused push button is pressed itself, whatever the default is. Otherwise the
          // dialog's default id is used, and IDOK when the dialog reports none.
          if (fcode & DLGC_DEFPUSHBUTTON || fcode & DLGC_UNDEFPUSHBUTTON)
            id = GetDlgCtrlID(focus);
          else {
            LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
            id = HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(def))
                                                                          : IDOK;
          }
          Press(dialog, id);
          return 1;
        }
        case VK_ESCAPE:
          Press(dialog, IDCANCEL);
          return 1;
        default:
          break;
      }
    }
    // The characters of keys handled above were never made; one that comes
    // anyway (typed directly) is dropped the same way.
    if (msg->message == WM_CHAR && !wants_all &&
        (key == u'\r' || key == 0x1B || (key == u'\t' && !(code & DLGC_WANTTAB))))
      return 1;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return 1;
}

}  // namespace ce
