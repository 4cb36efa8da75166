// Cut texts: a dialog of static texts, buttons, check boxes, a group box and
// tab rows (one that scrolls), some of which cannot show their text whole (too narrow, too low
// for the lines it wraps to, a Latin word broken across lines, placed partly
// outside the dialog); the record names exactly those, once each however
// often they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/cut_texts.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"
#include "operator_dialog.h"

namespace {

using namespace ce;

constexpr int kOutsideTabs = 512, kTabs = 513;

struct Case {
  DialogItemTemplate item;
  int cut;  // how many of its texts are cut off
  const char* what;
};

// Dialog units are 1.5 pixels; the system font's half-width characters are
// 6 pixels wide, its full-width ones 12, its lines 12 high. The dialog is
// 150 units (225 pixels) wide.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {LText(u"Function:", 500, 4, 4, 40, 8), 0, "a label with room to spare"},
      {LText(u"( Sending : VANTO -----> HOST )", 501, 4, 14, 100, 8), 1, "wraps to two lines in one line's height"},
      {LText(u"177596Bytes of 177596Bytes", 502, 4, 24, 80, 8, SS_LEFTNOWORDWRAP), 1, "one line, too wide"},
      {RText(u"1234", 503, 130, 34, 40, 8), 1, "right-aligned past the dialog's right edge"},
      {LText(u"12", 504, 130, 44, 40, 8), 0, "left-aligned in the part of its control inside the dialog"},
      {PushButton(u"キャンセル", 505, 4, 54, 56, 14), 0, "a button with room"},
      {PushButton(u"キャンセル", 506, 70, 54, 30, 14), 1, "a button too narrow"},
      {AutoCheckBox(u"トリガキーによるデバイスの電源ON", 507, 4, 70, 128, 20, BS_MULTILINE), 0,
       "a check box of two lines with room for both"},
      {AutoCheckBox(u"Supercalifragilistic words", 508, 4, 92, 50, 30, BS_MULTILINE), 1,
       "a check box that breaks a word across lines"},
      {GroupBox(u"読み取り範囲の指定", 509, 60, 92, 50, 30), 1, "a group box title wider than the box"},
      {AutoCheckBox(u"LED", 510, 115, 92, 35, 10), 0, "a short check box"},
      {LText(u"次の操作でもｺﾝﾄﾗｽﾄの調整を行うことができます。", 511, 4, 124, 100, 24), 0,
       "Japanese wrapped anywhere, in room for its lines"},
      {Control(u"", kOutsideTabs, WC_TABCONTROL, WS_VISIBLE, 120, 150, 60, 20), 1,
       "a tab running past the dialog's right edge"},
      {Control(u"", kTabs, WC_TABCONTROL, WS_VISIBLE, 0, 150, 95, 20), 0, "tabs in a row that scrolls"},
  };
  return cases;
}

const DialogTemplate& CutDialog() {
  static const DialogTemplate t = [] {
    DialogTemplate d{.style = WS_POPUP | WS_CAPTION, .cx = 150, .cy = 180, .caption = u"切れた文字"};
    for (const auto& c : Cases()) d.items.push_back(c.item);
    return d;
  }();
  return t;
}

INT_PTR CutProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // A row that overflows its control: the tab under its arrows is not cut
    // (the row scrolls); the one beyond the dialog is.
    for (const char16_t* t : {u"一般", u"読み取り範囲の指定"}) {
      TCITEM item{TCIF_TEXT, 0, 0, t, 0, -1, 0};
      SendDlgItemMessage(h, kTabs, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));
    }
    TCITEM one{TCIF_TEXT, 0, 0, u"読み取り", 0, -1, 0};
    SendDlgItemMessage(h, kOutsideTabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&one));
    return 1;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) EndDialog(h, LOWORD(wp));
  return 0;
}

// The record's lines about control `id` of the dialog.
std::vector<std::string> LinesOf(int id) {
  std::vector<std::string> lines;
  const std::string mark = "\"切れた文字\" " + std::to_string(id) + " ";
  for (const auto& line : RecordedCutTexts())
    if (line.find(mark) != std::string::npos) lines.push_back(line);
  return lines;
}

TEST(CutTexts, TheRecordNamesEachControlWhoseTextIsNotSeenWholeOnce) {
  ASSERT_TRUE(CutTextsRecorded()) << "test builds record cut texts";
  test::TempTerminal term;
  test::RunDialogWithOperator(u"切れた文字", CutDialog(), CutProc, [](HWND d) {
    // Controls draw when the screen is composed; every cut one is recorded then.
    ASSERT_TRUE(test::WaitUntil(
        [] {
          operate::CaptureScreen();
          const auto& cases = Cases();
          return std::all_of(cases.begin(), cases.end(), [](const Case& c) {
            return LinesOf(c.item.id).size() >= static_cast<std::size_t>(c.cut);
          });
        },
        "every cut text recorded"));
    // Drawn again, nothing is recorded twice.
    InvalidateRect(d, nullptr, 1);
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) InvalidateRect(c, nullptr, 1);
    operate::CaptureScreen();
    operate::CaptureScreen();
    for (const auto& c : Cases()) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(LinesOf(c.item.id).size(), static_cast<std::size_t>(c.cut));
    }
  });
  const auto too_wide = LinesOf(502);
  ASSERT_EQ(too_wide.size(), 1u);
  EXPECT_NE(too_wide[0].find(" STATIC \"177596Bytes of 177596Bytes\": needs "), std::string::npos) << too_wide[0];
  EXPECT_NE(too_wide[0].find(", has 120 x 12"), std::string::npos) << too_wide[0];
  const auto broken = LinesOf(508);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_NE(broken[0].find("a word broken across lines"), std::string::npos) << broken[0];
}

}  // namespace
