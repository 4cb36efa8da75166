// QmsDrv's power, wake-up and CPU-speed codes with QVR1: running in the same
// process: the client functions reach the controller driver and the board.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "power_terminal.h"
#include "qms_client.h"
#include "qvr_codes.h"

namespace {

using namespace ce::board;
using qms_test::WaitUntil;
using qms_test::PowerTerminal;
using qms_test::WhileClockRuns;

// Calls the power client functions and checks both ends of their path: the registry values kept
// for the controller driver and the state of the board. QMSPowerOff does not return until the
// terminal wakes, so it runs in std::async while the test thread waits for the off state, requests
// a wake source and then collects the call. Some tests unload QVR1: to see what the codes do
// without the controller, or load it again so that it starts with other board data.
constexpr char16_t kQvr[] = u"Drivers\\BuiltIn\\qvr";
constexpr char16_t kRing[] = u"Drivers\\PCMCIA\\WakeOnRing";

class QmsPowerCodes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(t.Started()); }
  PowerTerminal t;
};

TEST_F(QmsPowerCodes, ThePowerKeyDisableNestsAndEveryResumeStartsEnabled) {
  EXPECT_EQ(QMSGetPowerOff(), 0);
  EXPECT_EQ(QMSEnablePowerOff(), 0) << "not disabled";
  EXPECT_EQ(QMSDisablePowerOff(), 1);
  EXPECT_EQ(QMSDisablePowerOff(), 1);
  EXPECT_EQ(PowerTerminal::Dword(kQvr, kQvrPowerOffKeyDisable), 1u);
  EXPECT_EQ(QMSEnablePowerOff(), 1);
  EXPECT_EQ(QMSGetPowerOff(), 1) << "still one level deep";
  // The value is a flag, not the count: it stays 1 while one level is left and becomes 0 with the
  // last enable.
  EXPECT_EQ(PowerTerminal::Dword(kQvr, kQvrPowerOffKeyDisable), 1u);
  EXPECT_EQ(QMSEnablePowerOff(), 1);
  EXPECT_EQ(PowerTerminal::Dword(kQvr, kQvrPowerOffKeyDisable), 0u);

  EXPECT_EQ(QMSDisablePowerOff(), 1);
  auto off = std::async(std::launch::async, [] { QMSPowerOff(); });
  // The wake has to come before off.get(), which would otherwise block for good on a terminal that
  // is off.
  ASSERT_TRUE(t.Wake());
  off.get();
  EXPECT_EQ(QMSGetPowerOff(), 0) << "the suspend cleared the count";
  EXPECT_EQ(PowerTerminal::Dword(kQvr, kQvrPowerOffKeyDisable), 0u);
}

TEST_F(QmsPowerCodes, TheReadyTimeIsStoredForTheController) {
  // The 9 shows that the call writes the second value and does not just leave it alone.
  std::uint32_t ready = 0, reserved = 9;
  EXPECT_EQ(QMSGetOffMaskTime(&ready, &reserved), 1);
  EXPECT_EQ(ready, 5u) << "the default";
  EXPECT_EQ(reserved, 0u);
  EXPECT_EQ(QMSSetOffMaskTime(12, 77), 1);
  EXPECT_EQ(QMSGetOffMaskTime(&ready, &reserved), 1);
  EXPECT_EQ(ready, 12u);
  // The 77 passed above is not kept.
  EXPECT_EQ(reserved, 0u);
}

TEST_F(QmsPowerCodes, WakeUpMasksReachTheControllerBothWays) {
  struct Case {
    std::uint32_t mask;
    ce::DWORD left, right, iobox, ring;
    std::uint32_t read_back;
  };
  // Bit 0x1000 is the left trigger, 0x0800 the right one, 0x0400 the IO box and 0x0200 the card's
  // ring. The first three are stored inverted, as disable values, and the ring as an enable value.
  // In the third row the bits outside 0x1E00 are dropped, so 0x1200 is read back.
  const Case cases[] = {{0, 1, 1, 1, 0, 0},
                        {0x1E00, 0, 0, 0, 1, 0x1E00},
                        {0x1000 | 0x0200 | 0xFFFF01FF, 0, 1, 1, 1, 0x1200},
                        {0x0C00, 1, 0, 0, 0, 0x0C00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(QMSSetBootableButtons(c.mask), 1);
    EXPECT_EQ(PowerTerminal::Dword(kQvr, kQvrLeftTrgKeyWakeupDisable), c.left);
    EXPECT_EQ(PowerTerminal::Dword(kQvr, kQvrRightTrgKeyWakeupDisable), c.right);
    EXPECT_EQ(PowerTerminal::Dword(kQvr, kQvrIoBoxWakeupDisable), c.iobox);
    EXPECT_EQ(PowerTerminal::Dword(kRing, u"WakeOnRingEnable"), c.ring);
    std::uint32_t mask = 0;
    EXPECT_EQ(QMSGetBootableButtons(&mask), 1);
    EXPECT_EQ(mask, c.read_back);
    // The controller took them at once.
    EXPECT_EQ(SourceWakes(t.Board(), WakeSource::kLeftTrigger), c.left == 0);
    EXPECT_EQ(SourceWakes(t.Board(), WakeSource::kRightTrigger), c.right == 0);
    EXPECT_EQ(SourceWakes(t.Board(), WakeSource::kIoBox), c.iobox == 0);
    EXPECT_EQ(SourceWakes(t.Board(), WakeSource::kCardRing), c.ring != 0);
  }
  // Off with the trigger keys as the only wake-up sources besides the power key.
  ASSERT_EQ(QMSSetBootableButtons(0x1800), 1);
  auto off = std::async(std::launch::async, [] { QMSPowerOff(); });
  ASSERT_TRUE(WaitUntil([&] { return t.Power() == PowerState::kOff; }, "the terminal is off"));
  // 0x1800 leaves bit 0x0400 clear, so the IO box is refused and the terminal has to stay off.
  EXPECT_EQ(RequestWake(t.Board(), WakeSource::kIoBox), WakeResult::kNotEnabled);
  EXPECT_EQ(t.Power(), PowerState::kOff);
  ASSERT_TRUE(t.Wake(WakeSource::kRightTrigger));
  off.get();
}

TEST_F(QmsPowerCodes, CpuSpeedFollowsTheModesAndTheLimit) {
  struct Case {
    std::uint32_t mode;
    ce::DWORD speed;
  };
  // The order matters, because a case starts from the speed the last one left. 511 after 700 still
  // shows 1, while 0 and 1025 after 512 show 2, which fits values outside 512..1024 changing
  // nothing.
  for (const Case& c : {Case{700, 1}, Case{511, 1}, Case{512, 2}, Case{0, 2}, Case{1025, 2}, Case{1024, 1},
                        Case{513, 1}}) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(QMSSetCPUMode(c.mode), 1);
    EXPECT_EQ(t.CpuSpeed(), c.speed);
    std::uint32_t mode = 0;
    EXPECT_EQ(QMSGetCPUMode(&mode), 1);
    // The query gives one of two values, not the number that was set: 700 reads back as 1024.
    EXPECT_EQ(mode, c.speed == 1 ? 1024u : 512u);
  }
  // Without QVR1: the speed stays and reads as normal.
  ASSERT_TRUE(t.Term().Manager().DeactivateDevice(u"QVR1:"));
  EXPECT_EQ(QMSSetCPUMode(512), 1);
  // The last case left speed 1, and the request for 512 cannot change it without the controller,
  // though it answers 1.
  EXPECT_EQ(t.CpuSpeed(), 1u);
  std::uint32_t mode = 0;
  EXPECT_EQ(QMSGetCPUMode(&mode), 1);
  EXPECT_EQ(mode, 512u);
}

TEST_F(QmsPowerCodes, ASpeedLimitInTheEepromKeepsTheProcessorAtNormalSpeed) {
  // The driver is taken out while the EEPROM file is written and then started again, so that it
  // starts with the limit in place.
  ASSERT_TRUE(t.Term().Manager().DeactivateDevice(u"QVR1:"));
  std::string eeprom(32, '\0');
  eeprom[16] = 100;
  std::ofstream(t.Board().EepromFile(), std::ios::binary) << eeprom;
  auto* ram = static_cast<ce::BYTE*>(ce::StaticKernelAddress(kSharedRamBase));
  // The byte equals the limit of 100, which already counts as reached; with 99 further down the
  // high speed is allowed again.
  ram[0x31A] = 100;
  ASSERT_TRUE(t.Term().Manager().ActivateDevice(u"qvr"));
  EXPECT_EQ(QMSSetCPUMode(1024), 1);
  EXPECT_EQ(t.CpuSpeed(), 2u) << "the limit is reached";
  std::uint32_t mode = 0;
  EXPECT_EQ(QMSGetCPUMode(&mode), 1);
  EXPECT_EQ(mode, 1024u) << "the speed asked for";
  ram[0x31A] = 99;
  // Mode 1024 is already the one on record, so going through 512 makes the next request a change.
  EXPECT_EQ(QMSSetCPUMode(512), 1);
  EXPECT_EQ(QMSSetCPUMode(1024), 1);
  EXPECT_EQ(t.CpuSpeed(), 1u);
}

TEST_F(QmsPowerCodes, PowerOffSuspendsTheTerminalUntilAWakeSource) {
  ASSERT_EQ(QMSSetCPUMode(1024), 1);
  auto off = std::async(std::launch::async, [] { QMSPowerOff(); });
  ASSERT_TRUE(WaitUntil([&] { return t.Power() == PowerState::kOff; }, "the terminal is off"));
  EXPECT_EQ(t.CpuSpeed(), 2u) << "off at normal speed";
  // The call is still blocked while the terminal is off.
  EXPECT_EQ(off.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  ASSERT_TRUE(t.Wake());
  off.get();
  // The mode chosen before the suspend comes back without a new request.
  EXPECT_EQ(t.CpuSpeed(), 1u) << "high again";
  EXPECT_EQ(QMSAPOGet(), 0);
}

// Thrown by the reset handler to leave the client call, in place of a restart that would never
// return.
struct ResetMark {};

TEST_F(QmsPowerCodes, SoftResetGoesToTheController) {
  int resets = 0;
  SetResetHandler([&] {
    ++resets;
    throw ResetMark{};  // the terminal restarts: the caller does not come back
  });
  EXPECT_THROW(QMSSoftReset(), ResetMark);
  EXPECT_EQ(resets, 1);
  // The exception leaves the reset half way, so interrupts are turned on again before the driver
  // is used further.
  ce::INTERRUPTS_ON();
  ASSERT_TRUE(t.Term().Manager().DeactivateDevice(u"QVR1:"));
  QMSSoftReset();  // without the controller nothing happens
  EXPECT_EQ(resets, 1);
}

}  // namespace
