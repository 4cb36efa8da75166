/*
 * Drives the board's models through the calls that drivers use, such as mapped registers,
 * interrupts, kernel addresses and KernelIoControl, while the test plays the hardware with calls
 * such as RaisePowerControllerEvents and SetBattery. The tests share a fixture that gives each a
 * temporary terminal and a manual clock. Within a test the steps build on the state left by
 * earlier ones, such as latched events or a block's lock, so their order matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "ce/battery.h"
#include "ce/board.h"
#include "ce/clock.h"
#include "ce/display_driver.h"
#include "ce/eeprom.h"
#include "ce/interrupts.h"
#include "ce/kernel_io_control.h"
#include "ce/register_access.h"
#include "ce/sync.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"

namespace {

using namespace ce::board;

// Installs the manual clock for the length of one test. The destructor's body runs before the
// members are destroyed, so the hooks and the clock are taken out while the temporary terminal
// still exists.
class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : clock_(std::make_shared<ce::ManualClock>(10000)) { ce::SetClockForTest(clock_); }
  ~BoardTest() override {
    ClearTestHooks();
    // ClearTestHooks does not touch this handler, and the one set by the reset test refers to a
    // local variable of that test, so it must not outlive it.
    SetResetHandler(nullptr);
    ce::SetClockForTest(nullptr);
  }
  Board& TheBoard() { return *Board::Current(); }

  ce::test::TempTerminal term_;
  std::shared_ptr<ce::ManualClock> clock_;
};

// A mapping of the controller's window, with its registers by offset.
struct Controller {
  // The mapping lasts as long as the object. A failed mapping leaves base null, which the
  // constructor does not report.
  Controller() : base(static_cast<volatile ce::BYTE*>(ce::MmMapIoSpace(kPowerControllerBase, 256, 0))) {}
  ~Controller() { ce::MmUnmapIoSpace(const_cast<ce::BYTE*>(base), 256); }
  // The offset counts bytes, as it is added before the cast to DWORD: 0x28 is the eleventh
  // register.
  ce::DWORD Get(ce::DWORD off) { return ce::READ_REGISTER_ULONG(reinterpret_cast<volatile ce::DWORD*>(base + off)); }
  void Put(ce::DWORD off, ce::DWORD v) { ce::WRITE_REGISTER_ULONG(reinterpret_cast<volatile ce::DWORD*>(base + off), v); }
  volatile ce::BYTE* base;
};

TEST_F(BoardTest, PowerControllerLatchesEventsAndReportsTheEnabledOnesAsCauses) {
  Controller pmc;
  ASSERT_NE(pmc.base, nullptr);
  RaisePowerControllerEvents(TheBoard(), 0x440);
  EXPECT_EQ(pmc.Get(kPmcPending), 0x440u);
  EXPECT_EQ(pmc.Get(kPmcCauses), 0u) << "nothing is enabled yet";
  // The causes are the pending events that are also enabled: 0x440 & 0x1043E leaves 0x400, and
  // only the 0x40 added in the next value lets the other event through.
  pmc.Put(kPmcEnable, 0x1043E);
  EXPECT_EQ(pmc.Get(kPmcCauses), 0x400u);
  pmc.Put(kPmcEnable, 0x1047E);
  EXPECT_EQ(pmc.Get(kPmcCauses), 0x440u);
  // Writing back what was read acknowledges it; bits not written stay.
  pmc.Put(kPmcPending, 0x40);
  EXPECT_EQ(pmc.Get(kPmcPending), 0x400u);
  pmc.Put(kPmcPending, pmc.Get(kPmcPending));
  EXPECT_EQ(pmc.Get(kPmcCauses), 0u);
  // Read-only registers keep what the controller says.
  SetPowerControllerStatus(TheBoard(), 0x40, true);
  // These writes must have no effect: the status keeps the 0x40 set from the hardware side, and
  // the causes stay derived from pending and enable.
  pmc.Put(kPmcStatus, 0);
  pmc.Put(kPmcCauses, 0xFFFFFFFF);
  EXPECT_EQ(pmc.Get(kPmcStatus), 0x40u);
  EXPECT_EQ(pmc.Get(kPmcCauses), 0u);
  // The held power key's event comes again as soon as it is acknowledged;
  // let go, an acknowledge clears it.
  RaisePowerControllerEvents(TheBoard(), 0x440);
  pmc.Put(kPmcPending, 0x440);
  EXPECT_EQ(pmc.Get(kPmcPending), 0x40u);
  // Releasing the key does not clear the latched event by itself; it only lets the next
  // acknowledge succeed.
  SetPowerControllerStatus(TheBoard(), 0x40, false);
  pmc.Put(kPmcPending, 0x40);
  EXPECT_EQ(pmc.Get(kPmcPending), 0u);
  // Narrow writes reach only their bytes.
  pmc.Put(0x28, 0x11223344);
  // Registers are little-endian, so the byte at 0x28 is the lowest one and turns 0x11223344 into
  // 0x11223303. The 16-bit write at 0xC2 lands in the upper half of the register at 0xC0.
  ce::WRITE_REGISTER_UCHAR(const_cast<ce::BYTE*>(pmc.base + 0x28), 3);
  ce::WRITE_REGISTER_USHORT(reinterpret_cast<volatile ce::WORD*>(pmc.base + 0xC2), 0x0FFF);
  EXPECT_EQ(pmc.Get(0x28), 0x11223303u);
  EXPECT_EQ(pmc.Get(0xC0), 0x0FFF0000u);
  EXPECT_EQ(ce::READ_REGISTER_USHORT(reinterpret_cast<volatile ce::WORD*>(pmc.base + 0x2A)), 0x1122u);
  // The counter ticks once a second on the terminal's clock.
  const ce::DWORD t = pmc.Get(kPmcCounter);
  // The manual clock stands still between the two reads, so 2500 ms make exactly two ticks and the
  // remaining half second adds none.
  clock_->Advance(2500);
  EXPECT_EQ(pmc.Get(kPmcCounter), t + 2);
}

TEST_F(BoardTest, WritingTheResetKeyResetsTheTerminal) {
  Controller pmc;
  int resets = 0;
  SetResetHandler([&] { ++resets; });
  pmc.Put(kPmcReset, 0x1234);
  EXPECT_EQ(resets, 0);
  // The key is read from the controller itself; another value, like 0x1234 above, is ignored. The
  // handler has run by the time the write returns.
  pmc.Put(kPmcReset, pmc.Get(kPmcResetKey));
  EXPECT_EQ(resets, 1);
}

TEST_F(BoardTest, InterruptIsSignalledWhenAnEnabledEventLatchesAndAgainOnlyAfterDone) {
  Controller pmc;
  // An auto-reset event that starts unsignalled: a successful wait consumes the signal, so each
  // later check sees only a new one.
  ce::UniqueHandle event(ce::CreateEvent(0, 0, u""));
  ASSERT_TRUE(ce::InterruptInitialize(kPowerControllerSysintr, event.get(), nullptr, 0));
  EXPECT_FALSE(ce::InterruptInitialize(kPowerControllerSysintr, event.get(), nullptr, 0)) << "bound already";
  // Polls with a zero timeout. The short limit of 100 ms is for signals that must not come, and
  // 5000 ms leaves a slow machine room for those that must.
  auto signalled = [&](int ms) {
    // The dispatcher runs on real time; the manual clock does not move here.
    return ce::test::WaitUntil([&] { return ce::WaitForSingleObject(event.get(), 0) == ce::WAIT_OBJECT_0; },
                               "the event is signalled", std::chrono::milliseconds(ms));
  };
  RaisePowerControllerEvents(TheBoard(), 0x40);
  EXPECT_FALSE(signalled(100)) << "the cause is not enabled";
  // The event latched above is still pending, so enabling it is enough to assert the line; no new
  // event is raised.
  pmc.Put(kPmcEnable, 0x40);
  EXPECT_TRUE(signalled(5000));
  pmc.Put(kPmcPending, 0x40);
  RaisePowerControllerEvents(TheBoard(), 0x40);
  EXPECT_FALSE(signalled(100)) << "in service until done";
  // The line is level-triggered: ending the service while 0x40 is still pending signals at once.
  // That is why the next round acknowledges the event before calling InterruptDone.
  ce::InterruptDone(kPowerControllerSysintr);
  EXPECT_TRUE(signalled(5000)) << "the line is still asserted";
  pmc.Put(kPmcPending, 0x40);
  ce::InterruptDone(kPowerControllerSysintr);
  EXPECT_FALSE(signalled(100));

  // An event raised now is latched, not lost, and is delivered once interrupts are on again.
  ce::INTERRUPTS_OFF();
  RaisePowerControllerEvents(TheBoard(), 0x40);
  EXPECT_FALSE(signalled(100)) << "the processor's interrupts are off";
  ce::INTERRUPTS_ON();
  EXPECT_TRUE(signalled(5000));
  // Unbinding happens here without InterruptDone, while the interrupt is still in service. The
  // later InterruptInitialize shows that this frees the number for a new binding.
  ce::InterruptDisable(kPowerControllerSysintr);
  pmc.Put(kPmcPending, 0x40);
  RaisePowerControllerEvents(TheBoard(), 0x40);
  EXPECT_FALSE(signalled(100)) << "unbound";
  EXPECT_TRUE(ce::InterruptInitialize(kPowerControllerSysintr, event.get(), nullptr, 0));
  // Drops the binding before the event's handle is closed at the end of the test.
  ce::InterruptDisable(kPowerControllerSysintr);
}

TEST_F(BoardTest, SharedRamIsOneStoreForBothRoutes) {
  auto* mapped = static_cast<ce::BYTE*>(ce::MmMapIoSpace(kSharedRamBase, kSharedRamSize, 0));
  // The same byte as mapped[0x814], reached by its fixed kernel address.
  auto* fixed = static_cast<ce::BYTE*>(ce::StaticKernelAddress(kSharedRamBase + 0x814));
  ASSERT_NE(mapped, nullptr);
  ASSERT_NE(fixed, nullptr);
  mapped[0x814] = 0x5A;
  EXPECT_EQ(*fixed, 0x5A);
  // The platform's start-up values: a hold time of 4 and the standard thresholds.
  EXPECT_EQ(mapped[0x32E], 4);
  // The words are stored low byte first: 3700 is 0x0E74, so 0x74 is at 0x646 and 0x0E at 0x647.
  EXPECT_EQ(mapped[0x646] | (mapped[0x647] << 8), 3700);
  EXPECT_EQ(mapped[0x65E] | (mapped[0x65F] << 8), 3670);
  // The store is the terminal's, whichever process maps it.
  std::ifstream in(term_.Root() / "hardware" / "shared-ram.bin", std::ios::binary);
  // Offsets in the file equal those in the RAM. The mapping is still open here, so the byte has to
  // show in the file without an unmap.
  in.seekg(0x814);
  EXPECT_EQ(in.get(), 0x5A);
  ce::MmUnmapIoSpace(mapped, kSharedRamSize);
  EXPECT_EQ(ce::MmMapIoSpace(0x12345000, 16, 0), nullptr) << "nothing there";
}

TEST_F(BoardTest, KernelAddressesNeedKernelModeAndInjectedFaultsRaise) {
  auto* input = static_cast<volatile ce::DWORD*>(ce::StaticKernelAddress(kBoardRegistersKernel + kBoardInputOffset));
  ASSERT_NE(input, nullptr);
  // Getting the address works in user mode; it is the access that raises.
  EXPECT_THROW(ce::READ_REGISTER_ULONG(input), ce::AccessViolation);
  // SetKMode returns the previous mode, hence false here and true at the end of the test.
  EXPECT_FALSE(ce::SetKMode(1));
  EXPECT_EQ(ce::READ_REGISTER_ULONG(input) & kChargerBit, 0u);
  SetChargerConnected(TheBoard(), true);
  EXPECT_EQ(ce::READ_REGISTER_ULONG(input) & kChargerBit, kChargerBit);
  // The count of 1 makes just the next overlapping access fail; the read after it goes through.
  InjectAccessFault(AddressSpace::kKernel, kBoardRegistersKernel + kBoardInputOffset, 4, 1);
  EXPECT_THROW(ce::READ_REGISTER_ULONG(input), ce::AccessViolation);
  EXPECT_NO_THROW(ce::READ_REGISTER_ULONG(input)) << "the fault was spent";
  EXPECT_TRUE(ce::SetKMode(0));
}

TEST_F(BoardTest, FlashLocksBlocksAndReadsTheInformationBlockFromItsFile) {
  {
    // Five bytes only, so the rest of the information block has to be filled in by the flash
    // model.
    std::ofstream f(term_.Root() / "hardware" / "flash-info.bin", std::ios::binary);
    f << "ORVIK";
  }
  ce::SetKMode(1);
  auto* block = static_cast<volatile ce::DWORD*>(ce::StaticKernelAddress(0xB8400000));
  ASSERT_NE(block, nullptr);
  // Each half of the word is a command to one of two devices side by side. 0x60 followed by 0x01
  // locks the block, after which reads return the status instead of the array: two busy answers,
  // then 0x80 from both devices.
  ce::WRITE_REGISTER_ULONG(block, 0x00600060);
  ce::WRITE_REGISTER_ULONG(block, 0x00010001);
  EXPECT_EQ(ce::READ_REGISTER_ULONG(block), 0u) << "busy";
  EXPECT_EQ(ce::READ_REGISTER_ULONG(block), 0u);
  EXPECT_EQ(ce::READ_REGISTER_ULONG(block), 0x00800080u) << "both devices ready";
  // 0x50 clears the status and 0xFF puts the devices back to reading the array; without the latter
  // the next read would still give a status.
  ce::WRITE_REGISTER_ULONG(block, 0x00500050);
  ce::WRITE_REGISTER_ULONG(block, 0x00FF00FF);
  EXPECT_EQ(ce::READ_REGISTER_ULONG(block), 0xFFFFFFFFu) << "erased array";
  EXPECT_EQ(TheBoard().Read([](BoardState& s) { return s.flash[(0xB8400000 - kFlashKernelBase) / kFlashBlockSize].locked; }), 1);
  // A command on one device only is no command.
  auto* other = static_cast<volatile ce::DWORD*>(ce::StaticKernelAddress(0xB8300000));
  // Only the lower device gets the command, so the block stays in array mode and reads as erased.
  ce::WRITE_REGISTER_ULONG(other, 0x00000060);
  EXPECT_EQ(ce::READ_REGISTER_ULONG(other), 0xFFFFFFFFu);
  // A flash that never gets ready.
  MakeFlashHang(true);
  ce::WRITE_REGISTER_ULONG(other, 0x00600060);
  ce::WRITE_REGISTER_ULONG(other, 0x00010001);
  // A working flash was ready at the third read above, so ten busy answers show that it hangs.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ce::READ_REGISTER_ULONG(other), 0u);
  MakeFlashHang(false);

  ce::BYTE info[kFlashInfoSize];
  ce::READ_REGISTER_BUFFER_UCHAR(static_cast<volatile ce::BYTE*>(ce::StaticKernelAddress(kFlashInfoKernel)), info,
                                 sizeof info);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 5), "ORVIK");
  EXPECT_EQ(info[5], 0xFF) << "past the file the block is erased";
  EXPECT_EQ(info[1023], 0xFF);
  ce::SetKMode(0);
}

TEST_F(BoardTest, EepromBatteryDisplayAndProcessorSpeed) {
  ce::WORD word = 0;
  EXPECT_NE(ce::E2pRead(16, 0, &word, 2), 0u) << "no EEPROM file";
  {
    std::ofstream f(term_.Root() / "hardware" / "eeprom.bin", std::ios::binary);
    // The file appears only after the first failed read, so its absence must not be remembered.
    // Byte 16 is 0x64 and byte 17 is zero, which makes the little-endian word 100.
    std::string bytes(32, '\0');
    bytes[16] = 0x64;
    f << bytes;
  }
  EXPECT_EQ(ce::E2pRead(16, 0, &word, 2), 0u);
  EXPECT_EQ(word, 100);
  // Two bytes from 31 would need byte 32, one past the 32 in the file.
  EXPECT_NE(ce::E2pRead(31, 0, &word, 2), 0u) << "past the end";

  SetBattery(TheBoard(), 3731, -5);
  ce::SYSTEM_POWER_STATUS_EX2 st{};
  // Success is reported as the number of bytes filled in, not as 1.
  EXPECT_EQ(ce::GetSystemPowerStatusEx2(&st, sizeof st, 1), sizeof st);
  EXPECT_EQ(st.BatteryVoltage, 3731u);
  EXPECT_EQ(st.BatteryTemperature, -5);
  EXPECT_EQ(st.ACLineStatus, 0);

  // The first word chooses between setting (1) and asking (0). `turned` starts at 7 so that the
  // answer must come from the driver, and that answer is 1 for a turned display, not the angle.
  ce::DWORD set[2] = {1, 180}, query[2] = {0, 0}, turned = 7;
  EXPECT_EQ(ce::DisplayDriverEscape(ce::DISPLAY_ESCAPE_ROTATE, 8, set, 4, &turned), 1);
  EXPECT_EQ(ce::DisplayDriverEscape(ce::DISPLAY_ESCAPE_ROTATE, 8, query, 4, &turned), 1);
  EXPECT_EQ(turned, 1u);
  EXPECT_EQ(ce::DisplayDriverEscape(12345, 8, query, 4, &turned), 0);

  ce::DWORD high = ce::HAL_CPU_SPEED_HIGH;
  EXPECT_TRUE(ce::KernelIoControl(ce::IOCTL_HAL_CPU_SPEED, &high, 4, nullptr, 0, nullptr));
  EXPECT_EQ(TheBoard().Read([](BoardState& s) { return s.cpu_speed; }), ce::HAL_CPU_SPEED_HIGH);
  // A refused change must leave the earlier speed in force, so the state is still expected to be
  // high afterwards.
  FailSpeedChanges(true);
  ce::DWORD normal = ce::HAL_CPU_SPEED_NORMAL;
  EXPECT_FALSE(ce::KernelIoControl(ce::IOCTL_HAL_CPU_SPEED, &normal, 4, nullptr, 0, nullptr));
  EXPECT_EQ(TheBoard().Read([](BoardState& s) { return s.cpu_speed; }), ce::HAL_CPU_SPEED_HIGH);
}

TEST_F(BoardTest, WakeSourcesFollowTheConfigWordAndOnlyWakeATerminalThatIsOff) {
  Controller pmc;
  // The terminal starts switched on, so even the power key, which no setting can disable, is
  // refused.
  EXPECT_EQ(RequestWake(TheBoard(), WakeSource::kPowerKey), WakeResult::kNotOff);
  // The state is changed directly, without going through a shutdown.
  TheBoard().Change([](BoardState& s) { s.power_state = static_cast<std::uint32_t>(PowerState::kOff); });
  pmc.Put(kPmcConfig, 0x70);
  EXPECT_EQ(RequestWake(TheBoard(), WakeSource::kLeftTrigger), WakeResult::kNotEnabled);
  EXPECT_EQ(RequestWake(TheBoard(), WakeSource::kIoBox), WakeResult::kNotEnabled);
  EXPECT_EQ(RequestWake(TheBoard(), WakeSource::kCardRing), WakeResult::kNotEnabled);
  // 0x50 is 0x70 without 0x20, the bit that holds back the right trigger.
  pmc.Put(kPmcConfig, 0x50);
  EXPECT_EQ(RequestWake(TheBoard(), WakeSource::kRightTrigger), WakeResult::kRequested);
  EXPECT_EQ(TheBoard().Read([](BoardState& s) { return s.wake_request; }),
            static_cast<std::uint32_t>(WakeSource::kRightTrigger));
  EXPECT_EQ(WakeSourceNamed("iobox"), WakeSource::kIoBox);
  EXPECT_EQ(WakeSourceNamed("elbow"), WakeSource::kNone);
}

}  // namespace
