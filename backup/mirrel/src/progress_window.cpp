// The progress window: a caption, a line of text, a bar with its percent and
// a Cancel button. The program has one thread, so each percent shown first
// handles one waiting window message: that is when a tap on Cancel is seen.
#include <string>

#include "ce/common_controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "ce/text.h"
#include "ce/window.h"
#include "shell.h"

namespace mirrel::shell {

using namespace ce;

namespace {

// Paints the dialog and its controls now: the loop that shows progress
// handles one message at a time, so paints would otherwise wait for it.
void Repaint(HWND dialog) {
  UpdateWindow(dialog);
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM) {
        UpdateWindow(child);
        return BOOL{1};
      },
      0);
}

}  // namespace

INT_PTR ProgressWindow::Procedure(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtr(dialog, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWL_USER, lp);
      SendDlgItemMessage(dialog, kProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      SendDlgItemMessage(dialog, kProgressBar, PBM_SETSTEP, 1, 0);
      SetWindowText(dialog, u"");
      SetDlgItemText(dialog, kProgressText, u"");
      SetDlgItemText(dialog, kProgressPercent, u"0");
      return 1;
    case WM_COMMAND:
      if (LOWORD(wp) == kProgressCancel || LOWORD(wp) == IDCANCEL) {
        if (self) self->cancelled_ = true;
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

bool ProgressWindow::Create(HINSTANCE instance, HWND parent) {
  instance_ = instance;
  shown_ = -1;
  cancelled_ = false;
  dialog_ = CreateDialogParam(instance, kProgressDialog, parent, Procedure, reinterpret_cast<LPARAM>(this));
  if (!dialog_) return false;
  ShowWindow(dialog_, SW_SHOW);
  Repaint(dialog_);
  return true;
}

ProgressWindow::~ProgressWindow() {
  if (dialog_) DestroyWindow(dialog_);
}

void ProgressWindow::SetTexts(UINT caption_id, UINT text_id) {
  SetWindowText(dialog_, caption_id ? LoadString(instance_, caption_id) : std::u16string());
  SetDlgItemText(dialog_, kProgressText, text_id ? LoadString(instance_, text_id) : std::u16string());
  Repaint(dialog_);
}

void ProgressWindow::ShowPercent(int percent) {
  MSG msg{};
  if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that ends the program
    } else if (!IsDialogMessage(dialog_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  if (cancelled_ || percent == shown_) return;
  SetDlgItemText(dialog_, kProgressPercent, Utf8ToUtf16(std::to_string(percent)));
  SendDlgItemMessage(dialog_, kProgressBar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  shown_ = percent;
  Repaint(dialog_);
}

}  // namespace mirrel::shell
