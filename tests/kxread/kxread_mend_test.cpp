// What KXRead does where a plain reading of its design would fail the
// operator: a second start that would take the foreground, two starts at
// once, an aimer release lost during a read, a press lost while the last
// keys of a paste still went out, a settings section without Timeout, a code
// whose text holds NUL characters.
#include <string>

#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"
#include "reader_terminal.h"

namespace reader_e2e {
namespace {

using ce::test::WaitUntil;

class KXReadMendTest : public ReaderTerminal {};

TEST_F(KXReadMendTest, ASecondStartLeavesTheEditorInFront) {
  StartEditor();
  StartReader();
  const auto second = Tool("run", {"KXRead"});
  EXPECT_EQ(second.status, 0) << second;
  EXPECT_TRUE(EditorInFront()) << Must("screen");
  EXPECT_EQ(Count(Must("tray"), "\"KXRead\""), 1);

  Show({DrawnCode128("AFTER-SECOND")});
  EXPECT_TRUE(TriggerUntilEditorHolds("AFTER-SECOND", "the code goes to the editor"));
  EXPECT_EQ(ExitReader(), 0);
}

TEST_F(KXReadMendTest, StartsAtTheSameMomentLeaveOneRunning) {
  reader = StartAtOnceLeavingOne("KXRead", 3);
  EXPECT_EQ(Count(Must("tray"), "\"KXRead\""), 1);
  ASSERT_TRUE(reader);
  EXPECT_EQ(ExitReader(), 0);
}

TEST_F(KXReadMendTest, AnAimerReleaseDuringAReadSwitchesTheAimerOff) {
  WriteSettings("[KXRead]\r\nTimeout=10000\r\n");
  StartReader();
  ASSERT_TRUE(AimerReleaseDuringAReadSwitchesItOff());
  // And the other way round: F21 pressed during a read switches it on.
  Must("key", {"F24", "down"});
  Must("key", {"F21", "down"});
  Must("key", {"F24", "up"});
  EXPECT_TRUE(AimerIs("on"));
  Must("key", {"F21", "up"});
  EXPECT_TRUE(AimerIs("off"));
  EXPECT_EQ(ExitReader(), 0);
}

// The program in front is a window of this test, so that it sees each key of
// a paste the moment it arrives. As soon as a paste is complete (Ctrl let go
// after V) it lets the trigger go and presses it again, as an operator who
// reads one code after the other does; KXRead is still typing the suffix
// then. Every press must give its own paste.
TEST_F(KXReadMendTest, APressRightAfterAPasteStartsTheNextRead) {
  WriteSettings("[KXRead]\r\nTimeout=5000\r\nAdd Suffix=13\r\n");
  StartReader();
  Show({DrawnCode128("AGAIN")});
  ce::WNDCLASS wc{};
  wc.lpfnWndProc = ce::DefWindowProc;
  wc.lpszClassName = u"PasteTarget";
  ASSERT_NE(ce::RegisterClass(&wc), 0);
  const ce::HWND front = ce::CreateWindowEx(0, u"PasteTarget", u"PasteTarget", ce::WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                            nullptr, nullptr, nullptr);
  ASSERT_NE(front, nullptr);
  ASSERT_TRUE(ce::SetForegroundWindow(front));
  ce::SetFocus(front);
  ASSERT_TRUE(ce::SetTimer(front, 1, 20000, nullptr)) << "the limit of the whole run";

  constexpr int kPresses = 8;
  int pastes = 0, suffixes = 0;
  ce::keybd_event(ce::VK_F24, 0, 0, 0);
  ce::MSG m;
  while (pastes < kPresses && ce::GetMessage(&m, nullptr, 0, 0) > 0 && m.message != ce::WM_TIMER) {
    if (m.message == ce::WM_KEYDOWN && m.wParam == ce::VK_RETURN) ++suffixes;
    if (m.message != ce::WM_KEYUP || m.wParam != ce::VK_CONTROL) {
      ce::DispatchMessage(&m);
      continue;
    }
    ++pastes;
    ce::keybd_event(ce::VK_F24, 0, ce::KEYEVENTF_KEYUP, 0);
    if (pastes < kPresses) ce::keybd_event(ce::VK_F24, 0, 0, 0);
  }
  ce::keybd_event(ce::VK_F24, 0, ce::KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(pastes, kPresses) << "presses that gave no paste";
  EXPECT_TRUE(WaitUntil(
      [&] {
        while (ce::PeekMessage(&m, nullptr, 0, 0, ce::PM_REMOVE)) {
          if (m.message == ce::WM_KEYDOWN && m.wParam == ce::VK_RETURN) ++suffixes;
          ce::DispatchMessage(&m);
        }
        return suffixes == pastes;
      },
      "each paste's suffix"));
  EXPECT_EQ(Must("clipboard"), "AGAIN");
  ce::KillTimer(front, 1);
  ce::DestroyWindow(front);
  EXPECT_EQ(ExitReader(), 0);
}

TEST_F(KXReadMendTest, ASectionWithoutTimeoutReadsWithTheDefaultTime) {
  WriteSettings("[KXRead]\r\nAdd Suffix=13\r\n");
  StartEditor();
  StartReader();
  const std::string menu = OpenMenu();
  EXPECT_NE(menu.find("\"3000 msec\""), std::string::npos) << menu;
  CloseMenu();
  Show({DrawnCode128("TIMEOUT")});
  EXPECT_TRUE(TriggerUntilEditorHolds("TIMEOUT\r\n", "the code is read"));
  EXPECT_EQ(ExitReader(), 0);
}

TEST_F(KXReadMendTest, ACodeHoldingNulIsRefusedNotCut) {
  WriteSettings("[KXRead]\r\nAdd Suffix=13\r\n");
  StartEditor();
  StartReader();
  Show({DrawnCode128(std::string("AB\0CD", 5))});
  Must("key", {"F24", "down"});
  ASSERT_TRUE(WaitUntil([&] { return Must("devices").find("last sound OemScanend") != std::string::npos; },
                        "the code is read"));
  Must("key", {"F24", "up"});
  // The next read is handled after the first: what the editor holds then
  // shows what the first one typed.
  Show({DrawnCode128("GOOD")});
  EXPECT_TRUE(TriggerUntilEditorHolds("GOOD\r\n", "only the second code is typed"));
  EXPECT_EQ(Must("clipboard"), "GOOD");
  EXPECT_EQ(ExitReader(), 0);
}

}  // namespace
}  // namespace reader_e2e
