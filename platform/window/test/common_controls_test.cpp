// Combo boxes, up-down controls and tab controls, driven by the operator.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"
#include "operator_dialog.h"

namespace {

using namespace ce;

// Runs one dialog with two combo boxes, an up-down control tied to an edit, and a tab control, and
// checks how they answer an operator. The dialog procedure fills the controls at WM_INITDIALOG and
// counts their notifications in g_seen. Each test clears those counts, passes a script to
// WithDialog, polls with Reads until a control shows the result of a tap, and compares the totals
// once the dialog has ended.
constexpr int kCombo = 158, kBigCombo = 1709, kTabs = 108, kEdit = 1707, kUpDown = 1701;

// What the dialog's procedure saw, on the dialog's thread, read by the
// operator's thread.
struct Seen {
  std::atomic<int> selchange{0};
  std::atomic<int> tab_changing{0};
  std::atomic<int> tab_changed{0};
  std::atomic<bool> refuse_tab{false};
  std::atomic<int> deltas{0};
  // The counters are global, so a test that skipped this would start with the counts, and perhaps
  // the tab refusal, of the one before it.
  void Clear() {
    selchange = 0;
    tab_changing = 0;
    tab_changed = 0;
    refuse_tab = false;
    deltas = 0;
  }
};
Seen g_seen;

INT_PTR ControlsProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      for (const char16_t* t : {u"5秒", u"10秒", u"20秒", u"30秒", u"1分", u"2分", u"5分"})
        SendDlgItemMessage(h, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      // Index 3 is 30秒. Setting the selection by message sends no CBN_SELCHANGE, so the counter
      // still stands at 0 when the script starts.
      SendDlgItemMessage(h, kCombo, CB_SETCURSEL, 3, 0);
      for (int c = 0; c < 128; ++c) {
        std::string number = std::to_string(c);
        // Codes 0 to 32 become names such as "<32>"; from 33 on the name is the character itself.
        // The box does not sort, so an item's index equals its code.
        std::u16string name = c < 33 ? u"<" + std::u16string(number.begin(), number.end()) + u">"
                                     : std::u16string(1, static_cast<char16_t>(c));
        SendDlgItemMessage(h, kBigCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      }
      SendDlgItemMessage(h, kBigCombo, CB_SETCURSEL, 0, 0);
      for (const char16_t* t : {u"ｺﾝﾄﾗｽﾄ", u"明るさ(バッテリ)", u"ﾊﾞｯｸﾗｲﾄ"}) {
        TCITEM item{TCIF_TEXT, 0, 0, t, 0, -1, 0};
        // An index past the end appends, so the tabs keep the order of the list.
        SendDlgItemMessage(h, kTabs, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));
      }
      HWND ud = GetDlgItem(h, kUpDown);
      // The buddy has to be set before the position: UDS_SETBUDDYINT then writes the starting 3000
      // into the edit.
      SendMessage(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(h, kEdit)), 0);
      SendMessage(ud, UDM_SETRANGE32, 250, 10000);
      // One entry, valid from second 0: each click moves the value by 250.
      UDACCEL step{0, 250};
      SendMessage(ud, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
      SendMessage(ud, UDM_SETPOS, 0, MAKELPARAM(3000, 0));
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == kCombo && HIWORD(wp) == CBN_SELCHANGE) ++g_seen.selchange;
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(h, LOWORD(wp));
      return 1;
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lp);
      if (nm->code == TCN_SELCHANGING) {
        ++g_seen.tab_changing;
        // A dialog procedure's return value only says that the message was handled. The answer to
        // the notification goes into DWL_MSGRESULT, where 1 forbids the tab change.
        SetWindowLongPtr(h, DWL_MSGRESULT, g_seen.refuse_tab ? 1 : 0);
        return 1;
      }
      if (nm->code == TCN_SELCHANGE) ++g_seen.tab_changed;
      if (nm->code == UDN_DELTAPOS) ++g_seen.deltas;
      // Returning 0 for UDN_DELTAPOS lets the step go ahead.
      return 0;
    }
    default:
      return 0;
  }
}

const DialogTemplate& ControlsDialog() {
  static const DialogTemplate t{
      .style = WS_POPUP | WS_CAPTION,
      .cx = 156,
      .cy = 200,
      .caption = u"Controls",
      .items = {Control(u"", kTabs, WC_TABCONTROL, WS_VISIBLE, 0, 0, 156, 30),
                Control(u"", kCombo, WC_COMBOBOX, WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 4, 40, 60, 80),
                Control(u"", kBigCombo, WC_COMBOBOX, WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP, 80, 40, 60, 60),
                EditText(kEdit, 4, 130, 60, 12, ES_NUMBER),
                Control(u"", kUpDown, UPDOWN_CLASS,
                        WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 8, 12),
                DefPushButton(u"OK", IDOK, 50, 180, 40, 14)}};
  return t;
}

void WithDialog(const std::function<void(HWND)>& script) {
  test::RunDialogWithOperator(u"Controls", ControlsDialog(), ControlsProc, script);
}

operate::ControlInfo Info(HWND d, int id) { return test::ControlOf(d, id); }

// Waits for a control to read `state` (its owner takes taps in on its own time).
::testing::AssertionResult Reads(HWND d, int id, std::u16string_view state) {
  // Each poll describes the dialog afresh, since an earlier ControlInfo would never change.
  return test::WaitUntil([&] { return Info(d, id).state == state; }, "the control reads its new state");
}

TEST(CommonControls, ComboBoxItemsAreChosenFromTheListOrWithKeys) {
  g_seen.Clear();
  WithDialog([](HWND d) {
    auto combo = Info(d, kCombo);
    EXPECT_EQ(combo.state, u"selected: 30秒");
    EXPECT_EQ(combo.items.size(), 7u);
    // The template's height of 80 units includes the drop-down list; the closed control covers
    // just its face.
    EXPECT_EQ(combo.rect.bottom - combo.rect.top, 18) << "the face is one row high";
    EXPECT_TRUE(operate::Select(d, kCombo, u"1分"));
    EXPECT_TRUE(Reads(d, kCombo, u"selected: 1分"));
    EXPECT_EQ(SendDlgItemMessage(d, kCombo, CB_GETCURSEL, 0, 0), 4);
    auto wrong = operate::Select(d, kCombo, u"3分");
    EXPECT_FALSE(wrong);
    // The error lists the items that could have been chosen.
    EXPECT_NE(wrong.error.find("5秒, 10秒"), std::string::npos);
    // Far down a long list: the list shows only its first rows, so the
    // operator steps there with the arrow keys.
    EXPECT_TRUE(operate::Select(d, kBigCombo, u"/"));
    EXPECT_TRUE(Reads(d, kBigCombo, u"selected: /"));
    // "/" is character 47, hence item 47.
    EXPECT_EQ(SendDlgItemMessage(d, kBigCombo, CB_GETCURSEL, 0, 0), 47);
    EXPECT_EQ(GetDlgItemText(d, kBigCombo), u"/");
  });
  // Only the choice of 1分 counts: the refused 3分 changes nothing, and the procedure ignores the
  // big combo's id.
  EXPECT_EQ(g_seen.selchange.load(), 1);
}

TEST(CommonControls, UpDownStepsItsBuddyWithinTheRange) {
  g_seen.Clear();
  WithDialog([](HWND d) {
    EXPECT_EQ(GetDlgItemText(d, kEdit), u"3000");
    // The text is a control id and a point inside the control. The up-down is 12 units, or 18
    // pixels, high, so y 2 lies in its upper half and y 15 in its lower half.
    EXPECT_TRUE(operate::Click(d, u"1701@3,2"));  // the upper arrow
    EXPECT_TRUE(Reads(d, kUpDown, u"3250 of 250..10000"));
    EXPECT_EQ(GetDlgItemText(d, kEdit), u"3250");
    EXPECT_TRUE(operate::Click(d, u"1701@3,15"));  // the lower one
    EXPECT_TRUE(Reads(d, kUpDown, u"3000 of 250..10000"));
    // A number typed into the buddy is where the next step starts from.
    SetDlgItemText(d, kEdit, u"9900");
    EXPECT_TRUE(operate::Click(d, u"1701@3,2"));
    // 9900 + 250 would be 10150, which is cut to the upper limit.
    EXPECT_TRUE(Reads(d, kUpDown, u"10000 of 250..10000")) << "held at the top";
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(SendDlgItemMessage(d, kUpDown, UDM_GETPOS, 0, 0))), 10000);
    SetDlgItemText(d, kEdit, u"");
    // UDM_GETPOS returns the position in the low word and an error flag in the high word.
    EXPECT_NE(HIWORD(static_cast<std::uintptr_t>(SendDlgItemMessage(d, kUpDown, UDM_GETPOS, 0, 0))), 0)
        << "an empty buddy is an error";
    // A point without its y part is refused, so it adds no fourth step to the count below.
    EXPECT_FALSE(operate::Click(d, u"1701@3"));
  });
  EXPECT_EQ(g_seen.deltas.load(), 3);
}

TEST(CommonControls, TabControlAsksBeforeItChanges) {
  g_seen.Clear();
  WithDialog([](HWND d) {
    EXPECT_EQ(Info(d, kTabs).items.size(), 3u);
    EXPECT_TRUE(operate::Select(d, kTabs, u"ﾊﾞｯｸﾗｲﾄ"));
    EXPECT_TRUE(Reads(d, kTabs, u"selected: ﾊﾞｯｸﾗｲﾄ"));
    EXPECT_EQ(SendDlgItemMessage(d, kTabs, TCM_GETCURSEL, 0, 0), 2);
    g_seen.refuse_tab = true;
    // Select succeeds because the tap was made, though the dialog refuses the change. The wait for
    // the second question keeps the next check from passing before the tap has been handled.
    EXPECT_TRUE(operate::Select(d, kTabs, u"ｺﾝﾄﾗｽﾄ"));
    EXPECT_TRUE(test::WaitUntil([] { return g_seen.tab_changing >= 2; }, "the tab control asks again"));
    EXPECT_EQ(SendDlgItemMessage(d, kTabs, TCM_GETCURSEL, 0, 0), 2);
    RECT r{0, 0, 200, 100};
    // With 0 the message turns a window rectangle into the display area below the tabs; with 1 it
    // goes back, which must restore the original top and right edge.
    SendDlgItemMessage(d, kTabs, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_GT(r.top, 0);
    SendDlgItemMessage(d, kTabs, TCM_ADJUSTRECT, 1, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 200);
  });
  EXPECT_EQ(g_seen.tab_changing.load(), 2);
  // Both taps asked, but the refused one sent no TCN_SELCHANGE.
  EXPECT_EQ(g_seen.tab_changed.load(), 1);
}

}  // namespace
