// The power key on the terminal's manual clock: the controller's key
// interrupt comes every 50 ms while the key is held (each handling sleeps
// those 50 ms); held for the hold time (4 x 500 ms) it powers the terminal off.
#include <gtest/gtest.h>

#include <future>

#include "ce/message.h"
#include "ce/window.h"
#include "config_word.h"
#include "qvr_harness.h"

namespace {

using qvr_test::WaitUntil;
using qvr_test::QvrHarness;
using namespace ce::board;

constexpr ce::DWORD kKey = 0x40;

class PowerKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.Load());
    idle.reset(ce::OpenEvent(u"_IdleProfiler_"));
    ASSERT_TRUE(idle);
    // A program's top-level window, which gets the power notices.
    static const bool registered = [] {
      ce::WNDCLASS wc{};
      wc.lpfnWndProc = ce::DefWindowProc;
      wc.lpszClassName = u"PowerNoticeReader";
      return ce::RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    window = ce::CreateWindow(u"PowerNoticeReader", u"", ce::WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (window) ce::DestroyWindow(window);
  }

  enum class After { kSlept, kDone, kOff };
  // One key interrupt, handled; the handler's sleep passes on the clock.
  After Press() {
    h.Raise(kKey);
    auto handled = [&] { return (h.Reg(0x90) & kKey) == 0 && !ce::InterruptInService(kPowerControllerSysintr); };
    After what = After::kDone;
    EXPECT_TRUE(WaitUntil(
        [&] {
          if (h.Clock().Sleepers() == 1) return what = After::kSlept, true;
          if (h.IsOff()) return what = After::kOff, true;
          return handled();
        },
        "the press is handled, or the driver sleeps on it, or the terminal goes off"));
    if (what == After::kSlept) {
      h.Clock().Advance(50);
      EXPECT_TRUE(WaitUntil(handled, "the press is handled"));
    }
    return what;
  }
  // Presses every 50 ms until the terminal goes off; the number of presses.
  int PressUntilOff(int limit) {
    for (int n = 1; n <= limit; ++n) {
      if (Press() == After::kOff) return n;
    }
    return 0;
  }
  bool IdleSignalled() { return ce::WaitForSingleObject(idle.get(), 0) == ce::WAIT_OBJECT_0; }
  // The power notices (0x218 with 4 and 0) that reached the window so far.
  int Notices() {
    ce::MSG m;
    while (ce::PeekMessage(&m, window, 0x218, 0x218, ce::PM_REMOVE)) notices += m.wParam == 4 && m.lParam == 0;
    return notices;
  }
  // The key's interrupt is enabled once the key is seen let go after a start.
  void LetKeyArm() {
    h.Clock().Advance(1000);
    ASSERT_TRUE(WaitUntil([&] { return (h.Reg(0x94) & kKey) != 0; }, "the driver enables the power key"));
  }
  // Wakes the terminal and lets the handler of the press that powered it off finish.
  void WakeAfterKeyPowerOff() {
    ASSERT_TRUE(h.Wake());
    ASSERT_TRUE(WaitUntil([&] { return !ce::InterruptInService(kPowerControllerSysintr); },
                          "the controller's interrupt is done"));
  }

  QvrHarness h{100000};  // the controller's counter starts at 100
  ce::UniqueHandle idle;
  ce::HWND window = nullptr;
  int notices = 0;
};

TEST_F(PowerKey, PressesInTheHoldOffAreIgnoredThenHoldingPowersOffAfterTheHoldTime) {
  // Before the watch has seen the key let go, its interrupt stays off.
  h.Clock().Advance(900);
  EXPECT_EQ(h.Reg(0x94) & kKey, 0u);
  // In the same counter tick as the start, and up to the hold-off of 5 ticks.
  h.SetReg(0x94, h.Reg(0x94) | kKey);
  EXPECT_EQ(Press(), After::kSlept);
  EXPECT_FALSE(IdleSignalled()) << "ignored within the hold-off";
  h.Clock().Advance(3900);  // counter 104
  EXPECT_EQ(Press(), After::kSlept);
  EXPECT_FALSE(IdleSignalled());
  // A ready time of 0 keeps the hold-off; a new one counts at once.
  QvrHarness::SetValue(kQvrPowerOffKeyReadyTime, 0);
  EXPECT_EQ(Press(), After::kSlept);
  EXPECT_FALSE(IdleSignalled());
  QvrHarness::SetValue(kQvrPowerOffKeyReadyTime, 4);

  // Held: the first press marks the key down, the 41st, 2000 ms later, powers off.
  EXPECT_EQ(Press(), After::kSlept);
  EXPECT_TRUE(IdleSignalled()) << "key down";
  EXPECT_EQ(PressUntilOff(100), 40);
  EXPECT_EQ(qvr::DecodeConfigWord(h.Reg(0xA8)) >> 16, 6u) << "power key cause";
  EXPECT_EQ(h.RamWord(0x814) & 1, 1u) << "marked: off at normal speed";
  WakeAfterKeyPowerOff();
  EXPECT_EQ(h.Reg(0x94) & kKey, 0u) << "disarmed until the key is let go";
}

TEST_F(PowerKey, AGapOfAHundredMillisecondsStartsTheCountAgain) {
  h.Clock().Advance(5000);
  LetKeyArm();
  EXPECT_EQ(Press(), After::kSlept);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Press(), After::kSlept);
  h.Clock().Advance(100);  // the key was let go in between
  EXPECT_TRUE(IdleSignalled());
  EXPECT_EQ(Press(), After::kSlept);
  EXPECT_TRUE(IdleSignalled()) << "the gap was seen";
  EXPECT_EQ(Press(), After::kSlept);
  EXPECT_TRUE(IdleSignalled()) << "a new press begins";
  EXPECT_EQ(PressUntilOff(100), 40) << "a whole hold time from the new press";
  WakeAfterKeyPowerOff();
}

TEST_F(PowerKey, ADisabledKeyPostsTheNoticeOnceAndKeepsTheSpeed) {
  ASSERT_TRUE(h.Command(QVR_CMD_SPEED_HIGH));
  h.Clock().Advance(5000);
  LetKeyArm();
  QvrHarness::SetValue(kQvrPowerOffKeyDisable, 1);
  EXPECT_EQ(Press(), After::kSlept);
  EXPECT_EQ(PressUntilOff(40), 0) << "not off";
  EXPECT_EQ(Notices(), 1);
  EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_HIGH) << "the speed lowered for the power-off came back";
  // Another long press: no second notice.
  h.Clock().Advance(200);
  for (int i = 0; i < 45; ++i) Press();
  EXPECT_EQ(Notices(), 1);
  EXPECT_EQ(h.Suspends(), 0u);

  // After a resume the notice may come once more; at high speed the key's
  // power-off leaves no mark and brings the speed back.
  auto off = std::async(std::launch::async, [&] { return h.Command(QVR_CMD_POWER_OFF); });
  ASSERT_TRUE(h.Wake());
  EXPECT_EQ(off.get(), 1);
  EXPECT_EQ(QvrHarness::Value(kQvrPowerOffKeyDisable), 0u);
  h.Clock().Advance(5000);
  LetKeyArm();
  QvrHarness::SetValue(kQvrPowerOffKeyDisable, 1);
  Press();
  EXPECT_EQ(PressUntilOff(40), 0);
  EXPECT_EQ(Notices(), 2);
  QvrHarness::SetValue(kQvrPowerOffKeyDisable, 0);
  h.SetRamWord(0x814, 0);
  h.Clock().Advance(200);
  Press();
  EXPECT_EQ(PressUntilOff(100), 40);
  EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_NORMAL);
  WakeAfterKeyPowerOff();
  EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_HIGH);
  EXPECT_EQ(h.RamWord(0x814) & 1, 0u);
}

TEST_F(PowerKey, TheReleaseWatchLeavesAKeyAProgramDisabled) {
  h.Clock().Advance(5000);
  QvrHarness::SetValue(kQvrPowerOffKeyDisable, 1);
  LetKeyArm();
  EXPECT_EQ(QvrHarness::Value(kQvrPowerOffKeyDisable), 1u);
}

TEST_F(PowerKey, TheIdleProfilerSwitchSignalsEveryPress) {
  h.SetRamWord(0x8FC, 1);
  h.SetReg(0x94, h.Reg(0x94) | kKey);
  EXPECT_EQ(Press(), After::kSlept);
  EXPECT_TRUE(IdleSignalled()) << "also within the hold-off";
}

}  // namespace
