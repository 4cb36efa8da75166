// Dialogs: windows of the dialog class built from a template (resource.h),
// with their controls, run modally (DialogBox: the owner is disabled and the
// call runs its own message loop until EndDialog) or modelessly (CreateDialog:
// the caller's loop passes messages through IsDialogMessage).
//
// The dialog procedure sees every message first and answers TRUE when it
// handled it (and sets DWL_MSGRESULT where the message wants a result); the
// dialog manager does the rest: keyboard navigation (TAB, arrows in a group,
// RETURN for the default button, ESC for IDCANCEL), WM_CLOSE as IDCANCEL, the
// default push button.
#pragma once
#include <string>
#include <string_view>

#include "ce/resource.h"
#include "ce/window.h"

namespace ce {

// The class name of dialogs (FindWindow(u"Dialog", title) finds one).
inline constexpr char16_t kDialogClass[] = u"Dialog";

// Dialog template styles.
inline constexpr DWORD DS_ABSALIGN = 0x01;
inline constexpr DWORD DS_SYSMODAL = 0x02;
inline constexpr DWORD DS_LOCALEDIT = 0x20;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_NOIDLEMSG = 0x100;
inline constexpr DWORD DS_SETFOREGROUND = 0x200;
inline constexpr DWORD DS_CONTROL = 0x400;
inline constexpr DWORD DS_CENTER = 0x800;

// Standard command ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDC_STATIC = -1;

// Dialog window data (GetWindowLongPtr / SetWindowLongPtr on a dialog).
inline constexpr int DWL_MSGRESULT = 0;
inline constexpr int DWL_DLGPROC = 4;
inline constexpr int DWL_USER = 8;

// Dialog manager messages.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

// Runs a modal dialog and returns what EndDialog was given; -1 when the
// template is missing or the dialog cannot be made. `init_param` reaches
// WM_INITDIALOG as lParam. If a quit message arrives during the loop, the
// dialog ends and the quit message is posted again.
INT_PTR DialogBoxParam(HINSTANCE instance, const ResourceId& template_id, HWND owner, DLGPROC proc,
                       LPARAM init_param);
inline INT_PTR DialogBox(HINSTANCE instance, const ResourceId& template_id, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, template_id, owner, proc, 0);
}
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                               LPARAM init_param);
// Makes a modeless dialog (shown when the template has WS_VISIBLE).
HWND CreateDialogParam(HINSTANCE instance, const ResourceId& template_id, HWND owner, DLGPROC proc,
                       LPARAM init_param);
inline HWND CreateDialog(HINSTANCE instance, const ResourceId& template_id, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, template_id, owner, proc, 0);
}
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                               LPARAM init_param);
// Ends a modal dialog (its loop returns `result`); for a modeless dialog it
// only hides it (DestroyWindow removes it).
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
// When `msg` is meant for `dialog` or one of its controls, handles it (the
// keyboard navigation included) and returns TRUE.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// Dialog units to pixels for the dialog's font.
BOOL MapDialogRect(HWND dialog, RECT* r);
LONG GetDialogBaseUnits();

// Control helpers.
BOOL SetDlgItemText(HWND dialog, int id, std::u16string_view text);
UINT GetDlgItemText(HWND dialog, int id, char16_t* buffer, int max_count);
std::u16string GetDlgItemText(HWND dialog, int id);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

}  // namespace ce
