// A small program for the window system's tests across processes. It runs in
// the terminal named by ORVIK_TERMINAL and reports what its windows receive
// on standard output, one line each.
//
//   ce_window_probe target   a hidden window "Probe" (class ProbeTarget) and a
//                            visible one "Probe Visible"; F24 is its hot key;
//                            ends when the hidden window is closed
//   ce_window_probe dialog   a dialog "Probe Dialog" with an edit box; after
//                            OK, a message box "End Status"; exits with the
//                            box's answer
//   ce_window_probe sheet    a dialog "設定" with Japanese labels, a row of
//                            ten tabs (id 108; each choice is reported) and a
//                            multi-line edit (id 1001) filled past its height
#include <cstdio>
#include <string>

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/message_box.h"
#include "ce/resource.h"
#include "ce/shell_icon.h"
#include "ce/text.h"
#include "ce/window.h"

using namespace ce;

namespace {

// Puts up one of three window set-ups, picked by the first argument, and turns what reaches them
// into text lines and an exit code. In target mode two windows share one procedure, and a message
// loop runs until WM_CLOSE posts the quit message. The other two modes run a modal dialog whose
// procedure fills the controls, reports, and ends it on OK or Cancel. Each mode prints "ready"
// before it waits for input, and a process reading the output can use that line to know when to go
// on.
constexpr UINT kKeyModeNotify = 0x464;
constexpr UINT kAnswer = WM_USER + 7;
constexpr UINT kTrayCallback = 0x40A;

// Flushes after each line, because output to a pipe is buffered in blocks and a waiting reader
// would otherwise see nothing until the buffer fills or the program ends.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

LRESULT TargetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kKeyModeNotify:
      Say("keymode " + std::to_string(wp));
      return 0;
    case kAnswer:
      // The answer travels back as the result of SendMessage, so a sender can check that it was
      // worked out here: 20 gives 42.
      return static_cast<LRESULT>(wp * 2 + 2);
    case WM_HOTKEY:
      Say("hotkey " + std::to_string(wp) + ((LOWORD(static_cast<std::uintptr_t>(lp)) & MOD_KEYUP) ? " up" : " down"));
      return 0;
    case WM_ACTIVATE:
      // Only gaining activation is reported. The caption in the line tells which of the two
      // windows it was.
      if (LOWORD(wp) != WA_INACTIVE) Say("activated " + Utf16ToUtf8(GetWindowText(h)));
      return DefWindowProc(h, msg, wp, lp);
    case kTrayCallback:
      Say("tray " + std::to_string(wp) + " " + std::to_string(lp));
      return 0;
    case WM_POWERBROADCAST:
      Say("power " + std::to_string(wp));
      return 1;
    case WM_CLOSE: {
      // An icon is identified by its window and id, so these two match the values used when Target
      // added it; the remaining fields can stay zero.
      NOTIFYICONDATA nid{sizeof(NOTIFYICONDATA), h, 1, 0, 0, nullptr, {}};
      Shell_NotifyIcon(NIM_DELETE, &nid);
      // Ends the loop in Target with exit code 0. The message does not go on to DefWindowProc,
      // which would destroy the window.
      PostQuitMessage(0);
      return 0;
    }
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

int Target() {
  for (const char16_t* name : {u"ProbeTarget", u"ProbeVisible"}) {
    WNDCLASS wc{};
    wc.lpfnWndProc = TargetProc;
    // A system colour given in place of a brush is passed as its index plus one, so that index 0
    // is not mistaken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    RegisterClass(&wc);
  }
  // Without WS_VISIBLE the window never shows, yet it is a top-level window that can be found and
  // receives messages, the hot key and the tray callback.
  HWND hidden = CreateWindowEx(0, u"ProbeTarget", u"Probe", 0, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr,
                               nullptr, nullptr);
  HWND shown = CreateWindowEx(0, u"ProbeVisible", u"Probe Visible", WS_CAPTION | WS_VISIBLE, 10, 10, 100, 80, nullptr,
                              nullptr, nullptr, nullptr);
  // Set-up failures have exit codes of their own, 2 here and 3 for the icon, and end the program
  // before "ready" is printed.
  if (!hidden || !shown || !RegisterHotKey(hidden, 1124, 0, VK_F24)) return 2;
  NOTIFYICONDATA nid{sizeof(NOTIFYICONDATA), hidden, 1, NIF_MESSAGE | NIF_ICON | NIF_TIP, kTrayCallback,
                     LoadIcon(nullptr, IDI_ASTERISK), u"Probe"};
  if (!Shell_NotifyIcon(NIM_ADD, &nid)) return 3;
  // Printed only when the windows, hot key and icon exist, so whoever waits for the line can use
  // them at once.
  Say("ready");
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  UnregisterHotKey(hidden, 1124);
  // GetMessage returned 0 for the quit message, whose wParam is the value given to
  // PostQuitMessage.
  return static_cast<int>(m.wParam);
}

INT_PTR DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // Set before the user can type: of "1234567890" only "12345678" gets in.
    SendDlgItemMessage(h, 1001, EM_LIMITTEXT, 8, 0);
    return 1;
  }
  // Cancel reports the text as well; only the id handed to EndDialog differs.
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    Say("text " + Utf16ToUtf8(GetDlgItemText(h, 1001)));
    EndDialog(h, LOWORD(wp));
    return 1;
  }
  return 0;
}

int Dialog() {
  static const DialogTemplate t{.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER,
                                .cx = 120,
                                .cy = 60,
                                .caption = u"Probe Dialog",
                                .items = {LText(u"Parameters :", -1, 4, 4, 80, 8), EditText(1001, 4, 14, 110, 12),
                                          DefPushButton(u"OK", IDOK, 10, 40, 40, 14),
                                          PushButton(u"Cancel", IDCANCEL, 60, 40, 40, 14)}};
  // The dialog does not exist yet at this point, so a reader still has to wait for its window to
  // appear.
  Say("ready");
  INT_PTR r = DialogBoxIndirectParam(nullptr, t, nullptr, DialogProc, 0);
  // The message box follows only after OK. Cancel, or a dialog that could not be created, ends the
  // program here.
  if (r != IDOK) return 1;
  return MessageBox(nullptr, u"0x00", u"End Status", MB_OK | MB_ICONASTERISK);
}

INT_PTR SheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    for (const char16_t* t : {u"一般", u"読み取り", u"Code 39", u"Code 128", u"UPC/EAN", u"ﾊﾞｰｺｰﾄﾞ", u"QR ｺｰﾄﾞ",
                              u"PDF417", u"OCR", u"ｲﾒｰｼﾞｬ"}) {
      TCITEM item{TCIF_TEXT, 0, 0, t, 0, -1, 0};
      // An index past the end appends, so 99 keeps the tabs in list order, numbered 0 to 9.
      SendDlgItemMessage(h, 108, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));
    }
    std::u16string notes;
    // A text line takes about 8 dialog units, so the 60-unit edit box shows some seven of these
    // twelve lines and has to scroll for the rest.
    for (int i = 1; i <= 12; ++i) notes += u"読み取りメッセージ " + Utf8ToUtf16(std::to_string(i)) + u"\r\n";
    SetDlgItemText(h, 1001, notes);
    return 1;
  }
  // lParam is a pointer to NMHDR only for WM_NOTIFY, so the message must be tested before it is
  // read.
  if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lp)->code == TCN_SELCHANGE) {
    // The notification header carries no index, so the control is asked for it. Choosing "Code 39"
    // reports "tab 2".
    Say("tab " + std::to_string(SendDlgItemMessage(h, 108, TCM_GETCURSEL, 0, 0)));
    return 0;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(h, LOWORD(wp));
    return 1;
  }
  return 0;
}

int Sheet() {
  static const DialogTemplate t{
      .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER,
      .cx = 156,
      .cy = 150,
      .caption = u"設定",
      .items = {Control(u"", 108, WC_TABCONTROL, WS_VISIBLE | WS_TABSTOP, 0, 0, 156, 20),
                LText(u"ﾊﾞｯｸﾗｲﾄを自動的に減光:", -1, 4, 24, 150, 8),
                LText(u"OCRをISBN読み取り用に設定します。", -1, 4, 34, 150, 8),
                EditText(1001, 4, 46, 148, 60, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL),
                DefPushButton(u"OK", IDOK, 58, 130, 40, 14)}};
  Say("ready");
  // The id passed to EndDialog becomes the exit code: 1 for OK, 2 for Cancel.
  return static_cast<int>(DialogBoxIndirectParam(nullptr, t, nullptr, SheetProc, 0));
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument the mode is empty, matches none of the names and ends in the usage text. That
  // goes to standard error, so standard output carries only report lines.
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "target") return Target();
  if (mode == "dialog") return Dialog();
  if (mode == "sheet") return Sheet();
  std::fprintf(stderr, "usage: ce_window_probe target|dialog|sheet\n");
  return 64;
}
