// KIRP_MRL's resources: the transfer dialog (103), the command-line dialog
// (107), the program icon (105) and the accelerator table "KIRP".
#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/resource.h"
#include "shell.h"

namespace kirp::shell {
namespace {

using namespace ce;

constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Each field has a line of its own under its label, as wide as the dialog:
// the widest function text ("( Move/Change : VANTO ---> HOST )") and the
// widest status ("4294967295Bytes of 4294967295Bytes") are whole in it.
DialogTemplate TransferDialogTemplate() {
  return DialogTemplate{
      .style = kDialogStyle,
      .ex_style = WS_EX_CONTEXTHELP,
      .cx = 156,
      .cy = 124,
      .caption = u"KIRP_MRL for Windows CE .NET",
      .items = {
          LText(u"Function:", IDC_STATIC, 4, 4, 60, 8),
          LText(u"", 401, 4, 13, 148, 8),
          LText(u"File Name:", IDC_STATIC, 4, 25, 60, 8),
          LText(u"", 402, 4, 34, 148, 8),
          LText(u"Status:", IDC_STATIC, 4, 46, 60, 8),
          LText(u"", 403, 4, 55, 148, 8),
          LText(u"Message:", IDC_STATIC, 4, 67, 60, 8),
          LText(u"", 404, 4, 76, 148, 8),
          Control(u"", 405, PROGRESS_CLASS, WS_VISIBLE | WS_BORDER, 4, 90, 118, 10),
          RText(u"", 406, 124, 91, 18, 8),
          LText(u"%", IDC_STATIC, 144, 91, 8, 8),
          PushButton(u"Cancel", IDCANCEL, 58, 106, 40, 14),
      }};
}

DialogTemplate CommandLineDialogTemplate() {
  return DialogTemplate{
      .style = kDialogStyle,
      .ex_style = WS_EX_CONTEXTHELP,
      .cx = 150,
      .cy = 96,
      .caption = u"Input Command Line",
      .items = {
          LText(u"Parameters :", IDC_STATIC, 4, 4, 80, 8),
          EditText(kCommandLineEdit, 4, 14, 142, 40, ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER),
          LText(u"Version 2.10", IDC_STATIC, 4, 58, 80, 8),
          DefPushButton(u"OK", IDOK, 28, 74, 40, 14),
          PushButton(u"Cancel", IDCANCEL, 82, 74, 40, 14),
      }};
}

const Resources kResources{
    .dialogs = {{kTransferDialog, TransferDialogTemplate()}, {kCommandLineDialog, CommandLineDialogTemplate()}},
    .icons = {{kProgramIcon, IconResource{.label = u"K", .ink = 0xFFFFFF, .paper = 0x8B4513}}},
    // The table is loaded for the message loop; the program binds no keys in it.
    .accelerators = {{ResourceId(kAccelerators), {}}},
};
const ResourceRegistration kRegistered(kResources);

}  // namespace
}  // namespace kirp::shell
