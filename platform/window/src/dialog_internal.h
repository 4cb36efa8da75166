// Inside the dialog manager (shared with message boxes and property sheets).
#pragma once
#include <string_view>
#include <vector>

#include "ce/dialog.h"

namespace ce::win {

int DluToPixelsX(int v);
int DluToPixelsY(int v);

// The window procedure of the dialog classes.
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Makes a dialog from a template (shown when `show` and the template has
// WS_VISIBLE); a message box is marked as such for the operator.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                              LPARAM init_param, bool show, bool message_box);
// Runs a dialog modally over its owner and destroys it at the end.
INT_PTR RunModalDialog(HWND dialog, HWND owner);

HWND DialogFirstTabStop(HWND dialog);
WORD DialogDefaultId(HWND dialog);
std::vector<HWND> DialogControls(HWND dialog);

// The id of a message box button by the English name of its answer ("OK",
// "Cancel", "Yes", ...; any case); 0 for none.
int MessageBoxAnswerId(std::u16string_view english);

}  // namespace ce::win
