// The progress window, made in this process and operated as a person would:
// its texts, its bar and percent, and its Cancel, which is seen only when
// progress is shown.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ce/clock.h"
#include "ce/dialog.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "ce/resource.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"
#include "shell.h"

namespace mirrel::shell {
namespace {

using ce::operate::ControlInfo;

ControlInfo Control(ce::HWND window, int id) {
  const auto info = ce::operate::DescribeWindow(window);
  for (const auto& c : info->controls)
    if (c.id == id) return c;
  ADD_FAILURE() << "no control " << id;
  return {};
}

TEST(ProgressWindow, ShowsItsTextsAndPercentAndSeesCancelOnlyWhenProgressIsShown) {
  ce::test::TempTerminal term;
  ProgressWindow progress;
  ASSERT_TRUE(progress.Create(ce::ProgramInstance(), nullptr));
  const ce::HWND w = progress.Window();
  EXPECT_EQ(ce::GetWindowText(w), u"");
  EXPECT_EQ(Control(w, kProgressPercent).text, u"0");
  EXPECT_EQ(Control(w, kProgressCancel).text, u"キャンセル");

  progress.SetTexts(kTextSend, kTextScanningRegistry);
  EXPECT_EQ(ce::GetWindowText(w), u"送信");
  EXPECT_EQ(Control(w, kProgressText).text, u"レジストリを調査中です");
  progress.SetTexts(0, kTextReceiving);
  EXPECT_EQ(ce::GetWindowText(w), u"");
  EXPECT_EQ(Control(w, kProgressText).text, u"受信中です");

  progress.ShowPercent(37);
  EXPECT_EQ(Control(w, kProgressPercent).text, u"37");
  EXPECT_EQ(Control(w, kProgressBar).state, u"37 of 0..100");

  // A tap on Cancel is two messages (the button going down and up), each
  // handled by one percent shown; the same percent twice still handles one.
  ASSERT_TRUE(ce::operate::Click(w, kProgressCancel));
  progress.ShowPercent(37);
  EXPECT_FALSE(progress.Cancelled());
  progress.ShowPercent(37);
  EXPECT_TRUE(progress.Cancelled());
  progress.ShowPercent(80);
  EXPECT_EQ(Control(w, kProgressPercent).text, u"37") << "after Cancel nothing changes";
  EXPECT_EQ(Control(w, kProgressBar).state, u"37 of 0..100");
}

TEST(ProgressWindow, ClosingItCountsAsCancel) {
  ce::test::TempTerminal term;
  ProgressWindow progress;
  ASSERT_TRUE(progress.Create(ce::ProgramInstance(), nullptr));
  ce::PostMessage(progress.Window(), ce::WM_CLOSE, 0, 0);
  progress.ShowPercent(1);
  EXPECT_TRUE(progress.Cancelled());
}

TEST(TickWait, LastsAtLeastItsTimeAndEndsWhenTheTickCountWraps) {
  const ce::DWORD start = ce::GetTickCount();
  TickWait(50);
  EXPECT_GE(ce::GetTickCount() - start, 50u);

  auto clock = std::make_shared<ce::ManualClock>(0xFFFFFF00ull);
  ce::SetClockForTest(clock);
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    TickWait(500);
    done = true;
  });
  // The tick count moves on by 10 ms at each look, past 2^32 after 256 ms.
  EXPECT_TRUE(ce::test::WaitUntil(
      [&] {
        clock->Advance(10);
        return done.load();
      },
      "the wait ends after the wrap"));
  if (!done) clock->Advance(0xFFFFFFFFull);
  waiter.join();
  ce::SetClockForTest(nullptr);
}

}  // namespace
}  // namespace mirrel::shell
