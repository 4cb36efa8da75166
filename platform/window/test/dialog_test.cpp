// Dialogs and controls driven as an operator would: taps, typed text,
// message boxes answered by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ce/clock.h"
#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/message_box.h"
#include "ce/operate.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"

namespace {

using namespace ce;

// Tests dialogs, single controls and message boxes by what an operator can do and read. A modal
// loop blocks its thread, so in those tests a second thread finds the window, taps, types and
// checks, while the test's own thread runs the dialog or box and then joins the other. EntryProc
// copies the control values into g_outcome just before the dialog ends, and the test compares them
// afterwards. The control tests need no second thread: they create a window and send it messages
// directly.
constexpr int kEdit = 1001;
constexpr int kLabel = 401;
constexpr int kProgress = 405;
constexpr int kCheck = 1200;
constexpr int kRadioA = 1401, kRadioB = 1402, kRadioC = 1403;

// WS_GROUP on A opens the radio group and WS_GROUP on the label closes it, so the arrow keys stay
// among A, B and C. The tab order is edit, check box, radio group, OK, Cancel.
const DialogTemplate& EntryDialog() {
  static const DialogTemplate t{
      .style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      .cx = 150,
      .cy = 110,
      .caption = u"Entry",
      .items = {LText(u"Parameters :", -1, 4, 4, 80, 8), EditText(kEdit, 4, 14, 140, 12, ES_AUTOHSCROLL),
                AutoCheckBox(u"Check", kCheck, 4, 30, 60, 10),
                AutoRadioButton(u"A", kRadioA, 4, 44, 30, 10, WS_GROUP | WS_TABSTOP),
                AutoRadioButton(u"B", kRadioB, 40, 44, 30, 10), AutoRadioButton(u"C", kRadioC, 76, 44, 30, 10),
                LText(u"", kLabel, 4, 58, 100, 8, WS_GROUP), DefPushButton(u"OK", IDOK, 20, 90, 40, 14),
                PushButton(u"Cancel", IDCANCEL, 80, 90, 40, 14)}};
  return t;
}

// What the dialog saw, for the test to check afterwards.
struct Outcome {
  std::u16string text;
  UINT checked = 0;
  int radio = 0;
  int changes = 0;
  int max_text = 0;
};
// Needs no lock: the dialog procedure writes it on the test's thread, and the tests read it there
// after the modal loop has returned.
Outcome g_outcome;

INT_PTR EntryProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemText(h, kEdit, u"/Y={IrDA,,}");
      // The creation parameter is the edit's text limit, so each test picks its own: 10 to run
      // into it, 100 to stay clear of it.
      SendDlgItemMessage(h, kEdit, EM_LIMITTEXT, static_cast<WPARAM>(lp), 0);
      return 1;
    case WM_COMMAND:
      if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) == kEdit) ++g_outcome.changes;
      if (HIWORD(wp) == EN_MAXTEXT) ++g_outcome.max_text;
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        // The values must be fetched before EndDialog, while the controls still exist. Cancel
        // records them as well as OK.
        g_outcome.text = GetDlgItemText(h, kEdit);
        g_outcome.checked = IsDlgButtonChecked(h, kCheck);
        // With no button checked, radio keeps its 0.
        for (int id : {kRadioA, kRadioB, kRadioC})
          if (IsDlgButtonChecked(h, id)) g_outcome.radio = id;
        EndDialog(h, LOWORD(wp));
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// Runs `script` on another thread against the dialog titled `caption` while
// this thread runs the dialog's modal loop. A failing script cancels the
// dialog so the test ends.
INT_PTR RunWithOperator(std::u16string_view caption, const std::function<void(HWND)>& script,
                        const std::function<INT_PTR()>& run) {
  // The operator has to start first, because run() does not return until the dialog ends. The
  // script must therefore end the dialog itself when it succeeds; an ASSERT that fails leaves only
  // the script, and the cancel posted below then ends the dialog.
  std::thread op([&] {
    HWND d = operate::WaitForWindow(u"", caption, 10000);
    if (!d) return;
    script(d);
    // HasFailure covers the whole test, so an earlier failure also cancels a dialog opened later.
    // Posting does not wait for the dialog to answer.
    if (::testing::Test::HasFailure()) PostMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  INT_PTR r = run();
  op.join();
  return r;
}

std::u16string ControlText(HWND dialog, int id) {
  auto info = operate::DescribeWindow(dialog);
  // The marker texts let a failed comparison tell a closed dialog from a missing control.
  if (!info) return u"<gone>";
  for (auto& c : info->controls)
    if (c.id == id) return c.text;
  return u"<none>";
}

std::u16string ControlState(HWND dialog, int id) {
  auto info = operate::DescribeWindow(dialog);
  if (!info) return u"<gone>";
  for (auto& c : info->controls)
    if (c.id == id) return c.state;
  return u"<none>";
}

TEST(Dialogs, ModalDialogDrivenByTapsAndTypedText) {
  g_outcome = {};
  INT_PTR r = RunWithOperator(
      u"Entry",
      [](HWND d) {
        // The edit is the first tab stop and has the focus; its text was set
        // before the limit, so it stands whole.
        EXPECT_EQ(ControlText(d, kEdit), u"/Y={IrDA,,}");
        // Select all and type over it: "Hello, World!" is 13 characters and
        // the limit is 10.
        ASSERT_TRUE(operate::Click(d, kEdit));
        // 0 to -1 selects the whole text, so the first typed character replaces it.
        SendDlgItemMessage(d, kEdit, EM_SETSEL, 0, -1);
        ASSERT_TRUE(operate::Type(u"Hello, World!"));
        // Keys are taken in by the dialog's thread in its own time, so the text is polled. Of the
        // 13 characters the last three, "ld!", do not fit.
        EXPECT_TRUE(test::WaitUntil([&] { return ControlText(d, kEdit) == u"Hello, Wor"; }, "the typing shows"));
        EXPECT_EQ(ControlText(d, kEdit), u"Hello, Wor");
        EXPECT_TRUE(operate::Click(d, kCheck));
        EXPECT_TRUE(operate::Click(d, kRadioB));
        EXPECT_TRUE(operate::Click(d, kRadioC));
        // Checking C must clear B, as both belong to one group of auto radio buttons.
        EXPECT_EQ(ControlState(d, kRadioB), u"unchecked");
        EXPECT_EQ(ControlState(d, kRadioC), u"checked");
        EXPECT_EQ(ControlState(d, IDOK), u"default");
        // A control that does not exist cannot be tapped.
        EXPECT_FALSE(operate::Click(d, 4242));
        EXPECT_TRUE(operate::Click(d, IDOK));
      },
      [] { return DialogBoxIndirectParam(nullptr, EntryDialog(), nullptr, EntryProc, 10); });
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(g_outcome.text, u"Hello, Wor");
  EXPECT_EQ(g_outcome.checked, BST_CHECKED);
  EXPECT_EQ(g_outcome.radio, kRadioC);
  // Characters refused by the limit raise EN_MAXTEXT; one notification is enough here.
  EXPECT_GE(g_outcome.max_text, 1);
  // A timeout of 0 looks once: the dialog must be gone already.
  EXPECT_FALSE(operate::WaitForWindow(u"", u"Entry", 0));
}

TEST(Dialogs, ReturnPressesTheDefaultButtonAndEscapeCancels) {
  g_outcome = {};
  INT_PTR r = RunWithOperator(
      u"Entry", [](HWND) { ASSERT_TRUE(operate::Type(u"+x\n")); },
      [] { return DialogBoxIndirectParam(nullptr, EntryDialog(), nullptr, EntryProc, 100); });
  EXPECT_EQ(r, IDOK);
  // Typing replaced nothing: the caret was at the start of the preset text.
  EXPECT_EQ(g_outcome.text, u"+x/Y={IrDA,,}");
  // One change for each of the two typed characters, at least.
  EXPECT_GE(g_outcome.changes, 2);

  r = RunWithOperator(
      u"Entry",
      [](HWND) {
        // A key press is two events; without the release the key would stay down.
        keybd_event(VK_ESCAPE, 0, 0, 0);
        keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
      },
      [] { return DialogBoxIndirectParam(nullptr, EntryDialog(), nullptr, EntryProc, 100); });
  EXPECT_EQ(r, IDCANCEL);
}

TEST(Dialogs, TabMovesTheFocusAlongTheTabStops) {
  g_outcome = {};
  INT_PTR r = RunWithOperator(
      u"Entry",
      [](HWND d) {
        // Yields 0 when the dialog is gone or no control has the focus, and no control here has
        // that id.
        auto focused = [d] {
          auto info = operate::DescribeWindow(d);
          if (!info) return 0;
          for (auto& c : info->controls)
            if (c.focused) return c.id;
          return 0;
        };
        auto press = [](BYTE vk) {
          keybd_event(vk, 0, 0, 0);
          keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
        };
        // Returns the focus as it stands after the wait, so that a failure also shows where it
        // really went.
        auto wait_for = [&](int id) {
          EXPECT_TRUE(test::WaitUntil([&] { return focused() == id; }, "the focus moves"));
          return focused();
        };
        EXPECT_EQ(wait_for(kEdit), kEdit);
        press(VK_TAB);
        EXPECT_EQ(wait_for(kCheck), kCheck);
        press(VK_TAB);
        EXPECT_EQ(wait_for(kRadioA), kRadioA);
        // Arrows walk the radio group and check each auto radio button.
        press(VK_RIGHT);
        EXPECT_EQ(wait_for(kRadioB), kRadioB);
        // Tab leaves the whole group: C and the label are skipped and OK is next.
        press(VK_TAB);
        EXPECT_EQ(wait_for(IDOK), IDOK);
        // Space on the check box... first go back to it with Shift+Tab.
        keybd_event(VK_SHIFT, 0, 0, 0);
        // Two steps back from OK: first to the radio group, then to the check box. Shift stays
        // down for both.
        press(VK_TAB);
        press(VK_TAB);
        keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
        EXPECT_EQ(wait_for(kCheck), kCheck);
        press(VK_SPACE);
        // Return presses the default button although the check box has the focus.
        press(VK_RETURN);
      },
      [] { return DialogBoxIndirectParam(nullptr, EntryDialog(), nullptr, EntryProc, 100); });
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(g_outcome.radio, kRadioB);
  EXPECT_EQ(g_outcome.checked, BST_CHECKED);
}

// A worker thread writes into the dialog while its owner runs the modal loop,
// and the dialog ends itself on a timer when the worker is done (the shape of
// a transfer dialog).
std::atomic<bool> g_worker_done{false};
// Timer 2 polls the worker's flag. Ticks before the worker has finished change nothing, and the
// one that finds the flag set stops the timer and ends the dialog with 7, a result no button
// gives.
INT_PTR ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessage(h, kProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      SetTimer(h, 2, 500, nullptr);
      return 1;
    case WM_TIMER:
      if (wp == 2 && g_worker_done) {
        KillTimer(h, 2);
        EndDialog(h, 7);
      }
      return 1;
    default:
      return 0;
  }
}

TEST(Dialogs, WorkerThreadUpdatesTheDialogAndATimerEndsIt) {
  // The timer runs on a clock that moves only when told to, so the test neither waits half a
  // second nor depends on the machine's speed.
  auto clock = std::make_shared<ManualClock>(0);
  SetClockForTest(clock);
  g_worker_done = false;
  static const DialogTemplate t{.style = WS_POPUP | WS_CAPTION,
                                .cx = 120,
                                .cy = 60,
                                .caption = u"Transfer",
                                .items = {LText(u"", kLabel, 4, 4, 100, 8),
                                          Control(u"", kProgress, PROGRESS_CLASS, WS_VISIBLE, 4, 20, 100, 8),
                                          PushButton(u"Cancel", IDCANCEL, 40, 40, 40, 14)}};
  std::atomic<HWND> seen{nullptr};
  std::thread worker([&] {
    HWND d = operate::WaitForWindow(u"Dialog", u"Transfer", 10000);
    seen = d;
    if (!d) return;
    // Positions 0, 25, 50, 75 and 100. A sent message returns after the dialog's thread has
    // handled it, so the state can be checked right after the loop without polling.
    for (int p = 0; p <= 100; p += 25) {
      SetDlgItemText(d, kLabel, u"( Sending : VANTO -----> HOST )");
      SendDlgItemMessage(d, kProgress, PBM_SETPOS, static_cast<WPARAM>(p), 0);
    }
    EXPECT_EQ(ControlState(d, kProgress), u"100 of 0..100");
    EXPECT_EQ(ControlText(d, kLabel), u"( Sending : VANTO -----> HOST )");
    // The flag must be set before the clock moves. The other way round, the single tick could find
    // it still false, and with the clock standing still no later tick would end the dialog.
    g_worker_done = true;
    clock->Advance(500);
  });
  INT_PTR r = DialogBoxIndirectParam(nullptr, t, nullptr, ProgressProc, 0);
  // The worker uses the clock and the local variables, so it has to finish before they are checked
  // or replaced.
  worker.join();
  EXPECT_NE(seen.load(), nullptr);
  EXPECT_EQ(r, 7);
  SetClockForTest(nullptr);
}

TEST(Controls, EditTextLimitAppliesToTypingNotToSetText) {
  // The window belongs to this thread, so SendMessage runs its procedure at once and no message
  // loop is needed.
  HWND e = CreateWindowEx(0, WC_EDIT, u"", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 5);
  SetWindowText(e, u"1234567");  // not limited
  EXPECT_EQ(GetWindowText(e), u"1234567");
  // Puts the caret at the end, so the next character would be appended.
  SendMessage(e, EM_SETSEL, 7, 7);
  SendMessage(e, WM_CHAR, u'8', 0);  // refused: already over the limit
  EXPECT_EQ(GetWindowText(e), u"1234567");
  SetWindowText(e, u"abc");
  SendMessage(e, EM_SETSEL, 3, 3);
  // "abc" has room for two more characters under the limit of 5: d and e go in, f and g are
  // refused.
  for (char16_t c : std::u16string(u"defg")) SendMessage(e, WM_CHAR, c, 0);
  EXPECT_EQ(GetWindowText(e), u"abcde");
  // Backspace works at the limit and makes room for one character, which is why only the X of
  // "XYZ" fits below.
  SendMessage(e, WM_CHAR, u'\b', 0);
  EXPECT_EQ(GetWindowText(e), u"abcd");
  std::u16string more = u"XYZ";
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(more.c_str()));
  EXPECT_EQ(GetWindowText(e), u"abcdX");
  // A single-line edit keeps one line of what is put in.
  SendMessage(e, EM_LIMITTEXT, 0, 0);
  SendMessage(e, EM_SETSEL, 0, -1);
  std::u16string two = u"one\r\ntwo";
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(two.c_str()));
  EXPECT_EQ(GetWindowText(e), u"one");
  // Copy and paste through the clipboard respect the limit too.
  SendMessage(e, EM_SETSEL, 0, -1);
  SendMessage(e, WM_COPY, 0, 0);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  SendMessage(e, EM_SETSEL, 3, 3);
  SendMessage(e, WM_CHAR, 0x16, 0);  // Ctrl+V
  // "one" is pasted behind "one", and the limit of 5 leaves room for "on".
  EXPECT_EQ(GetWindowText(e), u"oneon");
  DestroyWindow(e);
}

TEST(Controls, ProgressBarRangePositionAndStep) {
  HWND p = CreateWindowEx(0, PROGRESS_CLASS, u"", WS_POPUP, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  // The answer packs the range held until now, low limit in the low word: a new bar runs from 0 to
  // 100.
  EXPECT_EQ(SendMessage(p, PBM_SETRANGE, 0, MAKELPARAM(0, 200)), MAKELONG(0, 100));  // the old range
  EXPECT_EQ(SendMessage(p, PBM_SETPOS, 50, 0), 0);
  // PBM_SETPOS returns the position before the call, so the clamping of 500 shows only in the next
  // query.
  EXPECT_EQ(SendMessage(p, PBM_SETPOS, 500, 0), 50);
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 200);  // clamped
  SendMessage(p, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  // Narrowing the range pulls the position along, from 200 to 100.
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 100);
  SendMessage(p, PBM_SETSTEP, 1, 0);
  SendMessage(p, PBM_SETPOS, 99, 0);
  SendMessage(p, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 100);
  SendMessage(p, PBM_STEPIT, 0, 0);  // past the end: starts again
  // From 100 a step of 1 leaves the range, and the bar comes round to 1 instead of staying at 100.
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 1);
  // A nonzero wParam asks for the low limit, zero for the high one.
  EXPECT_EQ(SendMessage(p, PBM_GETRANGE, 1, 0), 0);
  EXPECT_EQ(SendMessage(p, PBM_GETRANGE, 0, 0), 100);
  DestroyWindow(p);
}

// The message box in front, as the operator reads it (fails the test when
// none comes).
std::optional<operate::WindowInfo> BoxInFront() {
  // A function that returns a value cannot use ASSERT, so failures are only recorded here and
  // callers must check the result before they use it.
  HWND box = operate::WaitForMessageBox(10000);
  EXPECT_NE(box, nullptr);
  auto info = box ? operate::DescribeWindow(box) : std::nullopt;
  EXPECT_TRUE(info);
  return info;
}

TEST(MessageBoxes, AnsweredByTheScript) {
  struct Case {
    UINT type;
    const char16_t* answer;
    int expected;
  };
  // An answer may be a label in any case, as "ok" shows, or a button's number: "2" is IDCANCEL.
  // "Retry" is chosen by name although MB_DEFBUTTON2 makes the other button the default.
  const Case cases[] = {
      {MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST, u"ok", IDOK},
      {MB_YESNO | MB_ICONQUESTION, u"No", IDNO},
      {MB_RETRYCANCEL | MB_ICONHAND | MB_DEFBUTTON2, u"Retry", IDRETRY},
      {MB_OKCANCEL, u"2", IDCANCEL},
  };
  for (const Case& c : cases) {
    // Started before the box, because MessageBox blocks this thread until it is answered.
    std::thread op([&] {
      auto info = BoxInFront();
      ASSERT_TRUE(info);
      EXPECT_EQ(info->title, u"End Status");
      EXPECT_TRUE(info->message_box);
      bool text_found = false;
      for (auto& ctl : info->controls) text_found |= ctl.text == u"0x00";
      EXPECT_TRUE(text_found);
      // A wrong answer must leave the box open, or the right one below would find nothing to
      // press.
      auto wrong = operate::Answer(u"Maybe");
      EXPECT_FALSE(wrong);
      EXPECT_NE(wrong.error.find("has no button"), std::string::npos);
      EXPECT_TRUE(operate::Answer(c.answer));
    });
    int r = MessageBox(nullptr, u"0x00", u"End Status", c.type);
    op.join();
    EXPECT_EQ(r, c.expected);
  }
  EXPECT_FALSE(operate::Answer(u"OK")) << "no box is open any more";
  // A text over several lines stays on one line of the listing.
  std::thread op([] {
    HWND box = operate::WaitForMessageBox(10000);
    ASSERT_NE(box, nullptr);
    std::string listing = operate::FormatScreen({*operate::DescribeWindow(box)});
    // The line break is listed as a backslash and an n, two characters.
    EXPECT_NE(listing.find("\"OCRをISBN読み取り用に\\n設定します。\""), std::string::npos) << listing;
    EXPECT_TRUE(operate::Answer(u"Yes"));
  });
  EXPECT_EQ(MessageBox(nullptr, u"OCRをISBN読み取り用に\n設定します。", u"ISBN設定", MB_YESNO), IDYES);
  op.join();
}

TEST(MessageBoxes, ClosingAnswersCancelOrTheOnlyButton) {
  // One box has OK alone, so closing it counts as OK; the other has a Cancel button, so closing it
  // means Cancel.
  for (UINT type : {MB_OK, MB_YESNOCANCEL}) {
    std::thread op([] {
      HWND box = operate::WaitForMessageBox(10000);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(operate::Click(box, u"close"));
    });
    int r = MessageBox(nullptr, u"Close me", u"Box", type);
    op.join();
    EXPECT_EQ(r, type == MB_OK ? IDOK : IDCANCEL);
  }
}

TEST(MessageBoxes, OwnerIsDisabledWhileTheBoxIsOpen) {
  HWND owner = CreateWindowEx(0, kDialogClass, u"Owner", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 200, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  std::thread op([owner] {
    HWND box = operate::WaitForMessageBox(10000);
    ASSERT_NE(box, nullptr);
    // Checked while MessageBox is still waiting on the test's thread; the same check after it
    // returns shows that the owner has been enabled again.
    EXPECT_FALSE(IsWindowEnabled(owner));
    // A tap on the owner does nothing while the box is open.
    auto r = operate::Click(owner, u"close");
    EXPECT_FALSE(r);
    EXPECT_TRUE(operate::Answer(u"OK"));
  });
  MessageBox(owner, u"Text", u"Caption", MB_OK);
  op.join();
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST(MessageBoxes, StopWarningAndInformationIconsAreDrawnLargeEnoughToRecognise) {
  // Each icon: 32 x 32, mostly its sign's colour, with a mark that reaches
  // over half of the icon's height in its middle third.
  struct Case {
    UINT icon;
    COLORREF sign;  // the dominant colour, give or take
    COLORREF mark;
  };
  const Case cases[] = {
      {MB_ICONHAND, RGB(210, 0, 0), RGB(255, 255, 255)},
      {MB_ICONEXCLAMATION, RGB(250, 210, 0), RGB(0, 0, 0)},
      {MB_ICONASTERISK, RGB(0, 70, 200), RGB(255, 255, 255)},
  };
  std::vector<std::vector<std::uint32_t>> pictures;
  for (const Case& c : cases) {
    std::thread op([&] {
      auto info = BoxInFront();
      ASSERT_TRUE(info);
      RECT icon{};
      for (const auto& control : info->controls)
        if (control.class_name == u"STATIC" && control.text.empty()) icon = control.rect;
      ASSERT_EQ(icon.right - icon.left, 32);
      ASSERT_EQ(icon.bottom - icon.top, 32);
      auto rgb = [](COLORREF k) {
        // A COLORREF keeps red in its lowest byte, a captured pixel in bits 16 to 23: RGB(210, 0,
        // 0) is 0x0000D2 and becomes 0xD20000.
        return static_cast<std::uint32_t>((GetRValue(k) << 16) | (GetGValue(k) << 8) | GetBValue(k));
      };
      std::vector<std::uint32_t> picture;
      ASSERT_TRUE(test::WaitUntil(
          [&] {
            operate::Image screen = operate::CaptureScreen();
            // The wait may capture several times; without clearing, the pixels of earlier tries
            // would pile up and shift the indices used below.
            picture.clear();
            int sign = 0;
            for (int y = icon.top; y < icon.bottom; ++y)
              for (int x = icon.left; x < icon.right; ++x) {
                picture.push_back(screen.At(x, y));
                sign += screen.At(x, y) == rgb(c.sign);
              }
            // A quarter of the icon, 256 of its 1024 pixels, must have exactly the sign's colour.
            return sign >= 32 * 32 / 4;
          },
          "the icon is painted"));
      // These starting values fail the check if no mark is found: -1 - 32 + 1 is -32.
      int top = 32, bottom = -1;
      for (int y = 8; y < 32; ++y)
        for (int x = 11; x < 21; ++x)
          if (picture[static_cast<std::size_t>(y) * 32 + x] == rgb(c.mark))
            top = std::min(top, y), bottom = std::max(bottom, y);
      EXPECT_GE(bottom - top + 1, 14) << "the mark is " << (bottom - top + 1) << " pixels high";
      pictures.push_back(picture);
      EXPECT_TRUE(operate::Answer(u"OK"));
    });
    MessageBox(nullptr, u"送信に失敗しました", u"Mirrel", MB_OK | c.icon);
    op.join();
  }
  // An operator thread that gave up early added no picture, so the count is checked before the
  // entries are used.
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
}

}  // namespace
