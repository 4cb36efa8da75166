// The "Input Command Line" dialog (107): shown when the program starts
// without a command line and the settings name no link with an address.
// OK takes the edit's text as the command line; Cancel leaves it empty.
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/input_panel.h"
#include "ce/window.h"
#include "shell.h"

namespace kirp::shell {
namespace {

using namespace ce;

constexpr const char16_t* kPresetLine = u"/Y={IrDA,,}";
constexpr WPARAM kEditLimit = 518;
constexpr int kDialogTextMax = 1024;  // characters taken from the edit

}  // namespace

INT_PTR CommandLineDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SipShowIM(SIPF_ON);
      SetDlgItemText(dialog, kCommandLineEdit, kPresetLine);
      SendDlgItemMessage(dialog, kCommandLineEdit, EM_LIMITTEXT, kEditLimit, 0);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kCommandLineEdit:
          if (HIWORD(wp) == EN_SETFOCUS) SipShowIM(SIPF_ON);
          if (HIWORD(wp) == EN_KILLFOCUS) SipShowIM(SIPF_OFF);
          return 1;
        case IDOK: {
          char16_t text[kDialogTextMax + 1] = {};
          GetDlgItemText(dialog, kCommandLineEdit, text, kDialogTextMax + 1);
          Shell().dialog_text = text;
          EndDialog(dialog, IDOK);
          return 1;
        }
        case IDCANCEL:
          Shell().dialog_text.clear();
          EndDialog(dialog, IDCANCEL);
          return 1;
        default:
          return 0;
      }
    case WM_HELP:
      ShowHelp(u"peghelp.exe");
      return 1;
    case WM_DESTROY:
      SipShowIM(SIPF_OFF);
      return 0;
    default:
      return 0;
  }
}

}  // namespace kirp::shell
