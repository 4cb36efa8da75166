// Property sheets: pages made when first shown, told when they are left and
// applied, a page that refuses to be left, Cancel.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "ce/property_sheet.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"

namespace {

using namespace ce;

// Runs a three-page property sheet on the test's own thread while a second thread operates it as a
// user would. RunSheet builds the sheet and starts the script, and PageProc, shared by the three
// pages, logs each notice here with its page number. Tests compare the whole log after RunSheet
// returns, so the order of notices matters as much as their presence. The globals outlive a test,
// so each test resets the ones it relies on before it opens a sheet.
std::vector<std::string> g_events;
bool g_refuse_leave = false;
bool g_checked_on_apply = false;
// Starts as CB_ERR, so a page 2 that is never applied, or has nothing selected, cannot pass for
// index 1.
LRESULT g_list_on_apply = CB_ERR;

INT_PTR PageProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGE*>(lp);
    // Later notices carry an NMHDR instead of the page, so the number is kept in the window for
    // them.
    SetWindowLongPtr(h, DWL_USER, page->lParam);
    g_events.push_back("init " + std::to_string(page->lParam));
    // Only page 2 has a combo box under 1400; there A becomes index 0 and B index 1.
    for (const char16_t* item : {u"A", u"B"}) SendDlgItemMessage(h, 1400, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    return 1;
  }
  if (msg != WM_NOTIFY) return 0;
  const auto* nm = reinterpret_cast<const NMHDR*>(lp);
  std::string page = std::to_string(GetWindowLongPtr(h, DWL_USER));
  switch (nm->code) {
    case PSN_SETACTIVE:
      g_events.push_back("active " + page);
      return 1;
    case PSN_KILLACTIVE:
      g_events.push_back("leave " + page);
      // A dialog procedure's return value only says the notice was handled; the answer goes
      // through DWL_MSGRESULT, where 1 keeps the page in front.
      SetWindowLongPtr(h, DWL_MSGRESULT, g_refuse_leave ? 1 : 0);
      return 1;
    case PSN_APPLY:
      g_events.push_back("apply " + page);
      if (page == "2") g_checked_on_apply = IsDlgButtonChecked(h, 1706) == BST_CHECKED;
      if (page == "2") g_list_on_apply = SendDlgItemMessage(h, 1400, CB_GETCURSEL, 0, 0);
      return 1;
    case PSN_RESET:
      g_events.push_back("reset " + page);
      return 1;
    default:
      return 0;
  }
}

int SheetCallback(HWND, UINT msg, LPARAM lp) {
  // The template is still editable at this point, before the sheet's window is created from it.
  if (msg == PSCB_PRECREATE) reinterpret_cast<DialogTemplate*>(lp)->style &= ~WS_POPUP;
  return 0;
}

// PropertySheet blocks until the sheet closes, so the script runs on another thread and must end
// by closing the sheet. The tests see 1 after OK and 0 after a cancel.
INT_PTR RunSheet(std::function<void(HWND)> script) {
  static const DialogTemplate one{.cx = 133, .cy = 139, .caption = u"1D",
                                  .items = {AutoCheckBox(u"Code39", 1400, 4, 4, 60, 10)}};
  static const DialogTemplate two{.cx = 133, .cy = 139, .caption = u"システム",
                                  .items = {AutoCheckBox(u"Trigger", 1706, 4, 4, 90, 10),
                                            // The same id as a control of the first page.
                                            ComboBox(1400, 4, 20, 60, 40, CBS_DROPDOWNLIST)}};
  static const DialogTemplate three{.cx = 133, .cy = 139, .caption = u"バージョン", .items = {}};
  PROPSHEETPAGE pages[3];
  const DialogTemplate* templates[] = {&one, &two, &three};
  // The last field becomes lParam, so pages[0] logs as "1" and pages[2] as "3".
  for (int i = 0; i < 3; ++i)
    pages[i] = PROPSHEETPAGE{sizeof(PROPSHEETPAGE), PSP_DLGINDIRECT, nullptr, 0, templates[i], nullptr, PageProc, i + 1};
  PROPSHEETHEADER header{sizeof(PROPSHEETHEADER), PSH_PROPSHEETPAGE | PSH_USECALLBACK, nullptr, nullptr, 0,
                         u"KXSet", 3, 0, pages, SheetCallback};
  std::thread op([&] {
    HWND sheet = operate::WaitForWindow(u"Dialog", u"KXSet", 10000);
    if (sheet) script(sheet);
  });
  INT_PTR r = PropertySheet(&header);
  // The thread captures `script` by reference, so it must finish before this function returns.
  op.join();
  return r;
}

TEST(PropertySheets, PagesAreMadeWhenShownAndAppliedOnOk) {
  g_events.clear();
  g_refuse_leave = false;
  INT_PTR r = RunSheet([](HWND sheet) {
    EXPECT_EQ(FindWindow(u"Dialog", u"KXSet"), sheet);
    EXPECT_EQ(GetWindowLong(sheet, GWL_STYLE) & WS_POPUP, 0) << "the callback made it an overlapped window";
    EXPECT_TRUE(operate::Select(sheet, kPropertySheetTabId, u"システム"));
    EXPECT_TRUE(operate::Click(sheet, 1706));
    EXPECT_TRUE(operate::Click(sheet, u"ok"));
  });
  EXPECT_EQ(r, 1);
  // Choosing the second tab gives "leave 1", "init 2", "active 2"; OK then asks page 2 to leave
  // before applying the made pages in order.
  std::vector<std::string> expected{"init 1", "active 1", "leave 1", "init 2", "active 2",
                                    "leave 2", "apply 1", "apply 2"};
  EXPECT_EQ(g_events, expected) << "page 3 was never shown, so it is neither made nor applied";
  EXPECT_TRUE(g_checked_on_apply);
}

TEST(PropertySheets, AnIdThatTwoPagesUseIsTheControlOfThePageInFront) {
  g_events.clear();
  g_refuse_leave = false;
  g_list_on_apply = CB_ERR;
  INT_PTR r = RunSheet([](HWND sheet) {
    EXPECT_TRUE(operate::Select(sheet, kPropertySheetTabId, u"システム"));
    // Page 1 still exists behind page 2 with its check box 1400, so the lookup has to pass over
    // it.
    auto chosen = operate::Select(sheet, 1400, u"B");
    EXPECT_TRUE(chosen) << chosen.error;
    EXPECT_TRUE(operate::Click(sheet, u"ok"));
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g_list_on_apply, 1);
}

TEST(PropertySheets, APageThatRefusesToBeLeftKeepsItsTabAndCancelResets) {
  g_events.clear();
  g_refuse_leave = true;
  INT_PTR r = RunSheet([](HWND sheet) {
    // Select succeeds even though the page refuses, so the tab's reported state shows whether the
    // switch happened.
    EXPECT_TRUE(operate::Select(sheet, kPropertySheetTabId, u"バージョン"));
    auto info = operate::DescribeWindow(sheet);
    bool still_first = false;
    for (auto& c : info->controls)
      if (c.id == kPropertySheetTabId) still_first = c.state == u"selected: 1D";
    EXPECT_TRUE(still_first);
    g_refuse_leave = false;
    EXPECT_TRUE(operate::Click(sheet, u"close"));
  });
  EXPECT_EQ(r, 0);
  // One "leave 1" comes from the refused switch; cancelling adds only a reset, for the one page
  // made.
  std::vector<std::string> expected{"init 1", "active 1", "leave 1", "reset 1"};
  EXPECT_EQ(g_events, expected);
}

TEST(PropertySheets, EscapeClosesAnOpenListFirstAndTheSheetAfter) {
  g_events.clear();
  g_refuse_leave = false;
  INT_PTR r = RunSheet([](HWND sheet) {
    auto escape = [] {
      keybd_event(VK_ESCAPE, 0, 0, 0);
      keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    };
    EXPECT_TRUE(operate::Select(sheet, kPropertySheetTabId, u"システム"));
    HWND list = nullptr;
    auto shown = operate::DescribeWindow(sheet);
    ASSERT_TRUE(shown);
    // Two controls answer to 1400 by now; visibility picks the combo box of the page in front.
    for (const auto& c : shown->controls)
      if (c.id == 1400 && c.visible) list = c.hwnd;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(operate::Click(sheet, 1400));
    ASSERT_TRUE(test::WaitUntil([&] { return SendMessage(list, CB_GETDROPPEDSTATE, 0, 0) == 1; }, "the list opens"));
    escape();
    // The second Escape must wait for this, or it could arrive while the list is still open.
    ASSERT_TRUE(test::WaitUntil([&] { return SendMessage(list, CB_GETDROPPEDSTATE, 0, 0) == 0; }, "the list closes"));
    EXPECT_TRUE(IsWindowVisible(sheet)) << "the sheet stays";
    EXPECT_EQ(g_events.back(), "active 2") << "nothing was reset";
    escape();  // now the sheet's Cancel
  });
  EXPECT_EQ(r, 0);
  // Both pages made are reset in page order, with no "leave 2" first, since cancelling does not
  // ask the front page.
  std::vector<std::string> expected{"init 1", "active 1", "leave 1", "init 2", "active 2", "reset 1", "reset 2"};
  EXPECT_EQ(g_events, expected);
}

}  // namespace
