/*
 * Tests the qvr driver against a simulated board, in a newer build ("qvr") and an older one
 * ("qvrold"). A test puts registers, RAM words, registry values or an EEPROM file in place, lets
 * the harness load the driver, then sends control codes or raises interrupts and reads the outcome
 * back from the board, the registry and named events. Whatever the driver takes in at startup has
 * to be set before Load. Interrupts, the watches and power-offs run on other threads, so results
 * are waited for with WaitUntil, and a command that lasts until the terminal wakes is sent through
 * std::async.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <set>

#include "ce/eeprom.h"
#include "ce/kernel_io_control.h"
#include "config_word.h"
#include "qvr_harness.h"

namespace {

using qvr_test::WaitUntil;
using qvr_test::QvrHarness;
using namespace ce::board;

// The ids of the process's threads.
std::set<std::string> Threads() {
  std::set<std::string> ids;
  // Linux lists one directory per thread here, named by its id; the entries "." and ".." are
  // skipped below.
  DIR* d = ::opendir("/proc/self/task");
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') ids.insert(e->d_name);
  }
  ::closedir(d);
  return ids;
}

// Whether every thread of `running` that was not in `before` has ended.
::testing::AssertionResult StartedThreadsEnded(const std::set<std::string>& before,
                                               const std::set<std::string>& running) {
  // Polls, because a thread may stay listed for a moment after it was told to stop. Threads that
  // appear in neither set are ignored.
  return WaitUntil([&] {
    const auto now = Threads();
    for (const auto& t : running) {
      if (!before.count(t) && now.count(t)) return false;
    }
    return true;
  }, "the threads it started end");
}

// Makes a 32-byte EEPROM image that is zero except for the limit, low byte first, at offsets 16
// and 17: 100 is stored as 0x64, 0x00. The tests call it before Load.
void WriteEeprom(QvrHarness& h, ce::WORD limit) {
  std::string bytes(32, '\0');
  bytes[16] = static_cast<char>(limit & 0xFF);
  bytes[17] = static_cast<char>(limit >> 8);
  std::ofstream(h.Board().EepromFile(), std::ios::binary) << bytes;
}

TEST(QvrFramework, EntryPointsRefuseBadIndicesAndTheTableHoldsFifteenHandles) {
  QvrHarness h;
  ASSERT_TRUE(h.Load());
  EXPECT_EQ(h.Open(0, 0, 0), 0u);
  EXPECT_EQ(h.Open(16, 0, 0), 0u);
  EXPECT_EQ(h.Open(7, 0, 0), 0u) << "an empty device slot";
  EXPECT_EQ(h.Close(0), 0);
  EXPECT_EQ(h.Deinit(0), 0);
  EXPECT_EQ(h.Read(0, nullptr, 0), 0u);
  // An open handle answers 0xFFFFFFFF here, while handle 0 above answers 0, so the two kinds of
  // refusal stay distinct.
  EXPECT_EQ(h.Read(h.handle, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(h.Write(h.handle, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(h.Seek(h.handle, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(h.IOControl(0, QVR_CODE_RELOAD_WAKE, nullptr, 0, nullptr, 0, nullptr), 0);
  std::vector<ce::DriverContext> handles{h.handle};
  // h.handle already takes one place, so 14 more fill the table of fifteen.
  for (int i = 0; i < 14; ++i) handles.push_back(h.Open(h.device, 0, 0));
  for (auto x : handles) EXPECT_NE(x, 0u);
  EXPECT_EQ(h.Open(h.device, 0, 0), 0u) << "a 16th handle";
  for (auto x : handles) EXPECT_TRUE(h.IOControl(x, QVR_CODE_RELOAD_WAKE, nullptr, 0, nullptr, 0, nullptr));
  // Starts at 1 to leave h.handle, the harness's own, open.
  for (std::size_t i = 1; i < handles.size(); ++i) EXPECT_TRUE(h.Close(handles[i]));
  EXPECT_FALSE(h.Close(handles[1])) << "closed already";
}

TEST(QvrCodes, WrongSizesAndUnknownCodesAndCommandsAnswerFalse) {
  QvrHarness h;
  ASSERT_TRUE(h.Load());
  ce::BYTE in[8] = {};
  // A command is exactly one 4-byte word, so both a shorter and a longer buffer are refused.
  EXPECT_FALSE(h.IOControl(h.handle, QVR_CODE_COMMAND, in, 3, nullptr, 0, nullptr));
  EXPECT_FALSE(h.IOControl(h.handle, QVR_CODE_COMMAND, in, 8, nullptr, 0, nullptr));
  EXPECT_FALSE(h.IOControl(h.handle, QVR_CODE_SYNC_RESET, in, 3, nullptr, 0, nullptr));
  EXPECT_FALSE(h.Command(0x00100000));
  EXPECT_FALSE(h.Command(0x12345678));
  EXPECT_FALSE(h.Control(0x80000010));
  EXPECT_FALSE(h.Control(0));
}

TEST(QvrCodes, ConfigWordKeepsACheckByte) {
  struct Case {
    ce::DWORD raw;
    ce::DWORD value;
  };
  // The top byte is the check: 0x70000070 decodes to 0x70, but with 0x71 or 0x00 on top the same
  // low bits decode to 0. A result of 0 therefore means either an empty word or a damaged one.
  for (const Case& c : {Case{0, 0}, Case{0x70000070, 0x70}, Case{0x71000070, 0}, Case{0x00000070, 0},
                        Case{qvr::EncodeConfigWord(0x060050), 0x060050}}) {
    EXPECT_EQ(qvr::DecodeConfigWord(c.raw), c.value) << std::hex << c.raw;
  }
  EXPECT_EQ(qvr::EncodeConfigWord(0x000070), 0x70000070u);
}

TEST(QvrSpeed, HighSpeedFollowsTheEepromLimit) {
  struct Case {
    int limit;  // -1: no EEPROM
    ce::DWORD measure;
    ce::BOOL high_result;
    ce::DWORD board_speed;
  };
  // High speed is refused once the measure reaches the limit: 99 passes against 100, 100 does not.
  // A limit of 0 acts like a missing EEPROM and refuses nothing, even at 500. The measure
  // 0xFFFFFFFF shows that the comparison is unsigned, since as -1 it would pass.
  const Case cases[] = {{-1, 500, 1, ce::HAL_CPU_SPEED_HIGH},
                        {0, 500, 1, ce::HAL_CPU_SPEED_HIGH},
                        {100, 99, 1, ce::HAL_CPU_SPEED_HIGH},
                        {100, 100, 0, ce::HAL_CPU_SPEED_NORMAL},
                        {100, 0xFFFFFFFF, 0, ce::HAL_CPU_SPEED_NORMAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    QvrHarness h;
    if (c.limit >= 0) WriteEeprom(h, static_cast<ce::WORD>(c.limit));
    h.SetRamWord(0x31A, c.measure);
    ASSERT_TRUE(h.Load());
    EXPECT_EQ(h.Command(QVR_CMD_SPEED_HIGH), c.high_result);
    EXPECT_EQ(h.CpuSpeed(), c.board_speed);
    // Holds in the refused cases too: the query tells which speed was requested, not the one the
    // board runs at.
    EXPECT_TRUE(h.Command(QVR_CMD_QUERY_SPEED)) << "the speed asked for is recorded";
  }
}

TEST(QvrSpeed, RepeatedRequestsChangeNothingAndTheWatchDropsSpeedAtTheLimit) {
  QvrHarness h;
  WriteEeprom(h, 100);
  h.SetRamWord(0x31A, 50);
  ASSERT_TRUE(h.Load());
  // Counts real changes of the board's speed, so a request for the speed already in force can be
  // seen to do nothing.
  const auto changes = [&] { return h.Board().Read([](BoardState& s) { return s.cpu_speed_changes; }); };
  EXPECT_TRUE(h.Command(QVR_CMD_SPEED_NORMAL));
  EXPECT_EQ(changes(), 0u) << "normal already";
  EXPECT_TRUE(h.Command(QVR_CMD_SPEED_HIGH));
  EXPECT_TRUE(h.Command(QVR_CMD_SPEED_HIGH));
  EXPECT_EQ(changes(), 1u);
  FailSpeedChanges(true);
  EXPECT_FALSE(h.Command(QVR_CMD_SPEED_NORMAL)) << "the speed change's result";
  FailSpeedChanges(false);
  EXPECT_TRUE(h.Command(QVR_CMD_SPEED_HIGH));
  EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_HIGH);

  // Moves the measure above the limit of 100 while high speed is on. The watch acts on its own
  // thread after the clock advances, hence the wait; the query turning false shows that it also
  // replaces the recorded request.
  h.SetRamWord(0x31A, 150);
  h.Clock().Advance(5000);
  EXPECT_TRUE(WaitUntil([&] { return !h.Command(QVR_CMD_QUERY_SPEED); }, "the watch records normal"));
  EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_NORMAL);
}

TEST(QvrWake, ReloadCopiesTheWakeValuesIntoTheControllerBothWays) {
  QvrHarness h;
  ASSERT_TRUE(h.Load());
  struct Case {
    ce::DWORD left, right, iobox;
    ce::DWORD bits;
  };
  // A set bit disables a wake source: 0x40 for the left trigger, 0x20 for the right, 0x10 for the
  // I/O box. Left and I/O box disabled give 0x50. The 7 shows that any nonzero value counts as
  // disabled, and the order of the cases makes bits go both on and off.
  for (const Case& c : {Case{1, 0, 1, 0x50}, Case{0, 0, 0, 0}, Case{0, 7, 0, 0x20}, Case{1, 1, 1, 0x70}}) {
    QvrHarness::SetValue(kQvrLeftTrgKeyWakeupDisable, c.left);
    QvrHarness::SetValue(kQvrRightTrgKeyWakeupDisable, c.right);
    QvrHarness::SetValue(kQvrIoBoxWakeupDisable, c.iobox);
    EXPECT_TRUE(h.Control(QVR_CODE_RELOAD_WAKE));
    EXPECT_EQ(h.Reg(0xA8), qvr::EncodeConfigWord(c.bits));
    EXPECT_EQ(SourceWakes(h.Board(), WakeSource::kLeftTrigger), c.left == 0);
    EXPECT_EQ(SourceWakes(h.Board(), WakeSource::kRightTrigger), c.right == 0);
    EXPECT_EQ(SourceWakes(h.Board(), WakeSource::kIoBox), c.iobox == 0);
  }
  // A word with a bad check byte reads as 0; the reload writes it right.
  h.SetReg(0xA8, 0x00060070);
  // Both triggers are still disabled from the last case, so 0x40 and 0x20 give 0x60. The 0x06 in
  // the damaged word's third byte is not carried over, because the whole word was read as 0.
  QvrHarness::SetValue(kQvrIoBoxWakeupDisable, 0);
  EXPECT_TRUE(h.Control(QVR_CODE_RELOAD_WAKE));
  EXPECT_EQ(h.Reg(0xA8), qvr::EncodeConfigWord(0x60));
}

TEST(QvrSuspend, PowerOffAtHighSpeedSuspendsAtNormalSpeedAndComesBackHigh) {
  QvrHarness h;
  ASSERT_TRUE(h.Load());
  ASSERT_TRUE(h.Command(QVR_CMD_SPEED_HIGH));
  QvrHarness::SetValue(kQvrPowerOffKeyDisable, 1);
  QvrHarness::SetValue(kQvrLeftTrgKeyWakeupDisable, 1);
  h.SetReg(0x08, 0x1234);
  h.SetReg(0x60, 0x5678);
  h.SetReg(0x70, 9);
  // Cleared so that the 1 found after the resume must have been written during this test.
  h.SetRamWord(0x332, 0);

  // The command returns only after the wake, so it runs on another thread while this one looks at
  // the terminal in its off state.
  auto off = std::async(std::launch::async, [&] { return h.Command(QVR_CMD_POWER_OFF); });
  ASSERT_TRUE(WaitUntil([&] { return h.IsOff(); }, "the terminal is off"));
  EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_NORMAL);
  EXPECT_EQ(h.Reg(0x94), 0u) << "interrupts masked while off";
  EXPECT_EQ(h.Reg(0x08), 0u) << "the controller lost it";
  EXPECT_EQ(h.Reg(0x70), 0u);
  EXPECT_EQ(QvrHarness::Value(kQvrPowerOffKeyDisable), 0u);
  EXPECT_EQ(qvr::DecodeConfigWord(h.Reg(0xA8)) & 0x70, 0x40u) << "wake bits reloaded before the suspend";
  // The left trigger was disabled in the registry above, so it cannot wake the terminal; h.Wake()
  // then does.
  EXPECT_EQ(RequestWake(h.Board(), WakeSource::kLeftTrigger), WakeResult::kNotEnabled);
  ASSERT_TRUE(h.Wake());
  EXPECT_EQ(off.get(), 1);
  EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_HIGH);
  EXPECT_TRUE(h.Command(QVR_CMD_QUERY_SPEED));
  EXPECT_EQ(h.Reg(0x08), 0x1234u) << "restored at resume";
  EXPECT_EQ(h.Reg(0x60), 0x5678u);
  EXPECT_EQ(h.Reg(0x78) & 0x50, 0x50u);
  EXPECT_EQ(h.Reg(0x94), 0x1043Eu) << "the power key waits to be let go";
  EXPECT_EQ(h.RamWord(0x332), 1u);

  // Normal speed asked for since: a plain suspend does not bring high speed back.
  ASSERT_TRUE(h.Command(QVR_CMD_SPEED_NORMAL));
  auto suspend = std::async(std::launch::async, [&] { return h.Command(QVR_CMD_SUSPEND); });
  ASSERT_TRUE(h.Wake());
  EXPECT_EQ(suspend.get(), 1);
  EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_NORMAL);
  // Two, because the power-off above is counted as well.
  EXPECT_EQ(h.Suspends(), 2u);
}

// One interrupt with a set of causes: what the handler did with it.
struct CauseCase {
  // Explains the row to a reader. Test names are made from the index instead, as gtest allows no
  // spaces in them.
  const char* what;
  // Bits set in the power controller's status, apart from the interrupt causes raised.
  ce::DWORD status;
  ce::DWORD causes;
  bool high_speed;
  bool api_ready;
  bool older_build;
  // Any other number is expected from bit 16 up in the word at 0xA8: 4 is found there as 0x40000.
  int cause_recorded;  // 0: no power-off
  bool iobox;
  ce::DWORD speed_after;
};

class QvrCauses : public ::testing::TestWithParam<CauseCase> {};

TEST_P(QvrCauses, HandlerActsOnItsCauses) {
  const CauseCase& c = GetParam();
  QvrHarness h;
  ASSERT_TRUE(h.Load(c.older_build ? u"qvrold" : u"qvr"));
  if (c.high_speed) {
    ASSERT_TRUE(h.Command(QVR_CMD_SPEED_HIGH));
  }
  ce::SetApiSetReady(16, c.api_ready);
  // A valid word with a known bit: it must still read 0x80 if no power-off happens, and is
  // replaced by the cause if one does, for example 0x20000 for cause 2.
  h.SetReg(0xA8, qvr::EncodeConfigWord(0x80));
  // The mask after Load is 0x1043E, which has neither 0x40 nor 0x800. Some cases raise these, so
  // their causes are added to it.
  h.SetReg(0x94, h.Reg(0x94) | c.causes);
  ce::UniqueHandle iobox(ce::OpenEvent(u"IOBOXEvent"));
  ce::UniqueHandle idle(ce::OpenEvent(u"_IdleProfiler_"));
  ASSERT_TRUE(iobox && idle);

  SetPowerControllerStatus(h.Board(), c.status, true);
  h.Raise(c.causes);
  if (c.cause_recorded != 0) {
    ASSERT_TRUE(WaitUntil([&] { return h.IsOff(); }, "the terminal is off"));
    // Withdrawn while the terminal is off, so that the status no longer asks for a power-off when
    // the handler goes on after the wake; exactly one suspend is expected below.
    SetPowerControllerStatus(h.Board(), c.status, false);  // the request was served
    EXPECT_EQ(h.CpuSpeed(), ce::HAL_CPU_SPEED_NORMAL) << "off at normal speed";
    ASSERT_TRUE(h.Wake());
  }
  // The handler runs on the driver's thread, so it must have finished before its effects are
  // checked.
  ASSERT_TRUE(h.Handled());
  SetPowerControllerStatus(h.Board(), c.status, false);
  EXPECT_EQ(h.Suspends(), c.cause_recorded != 0 ? 1u : 0u);
  const ce::DWORD config = qvr::DecodeConfigWord(h.Reg(0xA8));
  if (c.cause_recorded != 0) {
    EXPECT_EQ(config, static_cast<ce::DWORD>(c.cause_recorded) << 16) << "cause written, bit 0x80 cleared";
  } else {
    EXPECT_EQ(config, 0x80u) << "unchanged";
  }
  EXPECT_EQ(ce::WaitForSingleObject(iobox.get(), 0) == ce::WAIT_OBJECT_0, c.iobox);
  EXPECT_NE(ce::WaitForSingleObject(idle.get(), 0), ce::WAIT_OBJECT_0) << "the power key was not looked at";
  EXPECT_EQ(h.Reg(0x90) & c.causes, 0u) << "acknowledged";
  EXPECT_EQ(h.CpuSpeed(), c.speed_after);
}

constexpr ce::DWORD kNormal = ce::HAL_CPU_SPEED_NORMAL;
constexpr ce::DWORD kHigh = ce::HAL_CPU_SPEED_HIGH;

// The rows pin down the order of the handler's checks. With 0x420, cause 5 is recorded and the I/O
// box event stays unset, so 0x20 comes first; with 0x10400 the event is set and cause 7 recorded
// as well. A status of 0x10 powers off before the causes are served, and the 0x400 raised with it
// is gone afterwards. High speed returns after cause 3, but not after cause 4 with API set 16 not
// ready.
INSTANTIATE_TEST_SUITE_P(
    Combinations, QvrCauses,
    ::testing::Values(
        CauseCase{"4 and the power key: only the power-off", 0, 0x44, false, true, false, 2, false, kNormal},
        CauseCase{"8", 0, 0x8, false, true, false, 3, false, kNormal},
        CauseCase{"0x10", 0, 0x10, false, true, false, 4, false, kNormal},
        CauseCase{"0x20 ends before the I/O box", 0, 0x420, false, true, false, 5, false, kNormal},
        CauseCase{"I/O box", 0, 0x400, false, true, false, 0, true, kNormal},
        CauseCase{"0x800 is acknowledged only", 0, 0x800, false, true, false, 0, false, kNormal},
        CauseCase{"I/O box, then 0x10000", 0, 0x10400, false, true, false, 7, true, kNormal},
        CauseCase{"status asks for power-off; causes read again after it", 0x10, 0x400, false, true, false, 4, false,
                  kNormal},
        CauseCase{"the older build does not look at the status", 0x10, 0x400, false, true, true, 0, true, kNormal},
        CauseCase{"0x10 at normal speed before API set 16 is ready: nothing", 0, 0x10, false, false, false, 0, false,
                  kNormal},
        CauseCase{"0x10 at high speed: off anyway, normal after", 0, 0x10, true, false, false, 4, false, kNormal},
        CauseCase{"8 at high speed: high again after", 0, 0x8, true, true, false, 3, false, kHigh}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(QvrStartup, InitSetsTheControllerUpAndLocksTheOsFlash) {
  QvrHarness h;
  // Four different bytes show that startup writes only the lowest one, which becomes 0x03.
  h.SetReg(0x28, 0xAABBCCDD);
  QvrHarness::SetValue(kQvrPowerKeySenseTime, 6);
  QvrHarness::SetValue(kQvrPowerOffKeyDisable, 1);
  // All ones, so that the cleared bytes stand out. Words are little-endian, so 0x34A and 0x34B are
  // the upper half.
  h.SetRamWord(0x348, 0xFFFFFFFF);
  ASSERT_TRUE(h.Load());
  EXPECT_EQ(h.Reg(0x28), 0xAABBCC03u);
  EXPECT_EQ(h.Reg(0xC0) & 0xFFFF, 0x0FFFu);
  EXPECT_EQ(h.Reg(0x94), 0x1043Eu);
  EXPECT_EQ(h.RamWord(0x32E), 6u);
  EXPECT_EQ(h.RamWord(0x348), 0x0000FFFFu) << "bytes 0x34A and 0x34B cleared";
  EXPECT_EQ(QvrHarness::Value(kQvrPowerOffKeyDisable), 0u);
  EXPECT_TRUE(ce::InterruptsAreOn());
  const int locked = h.Board().Read([](BoardState& s) {
    int n = 0;
    for (const auto& b : s.flash) n += b.locked;
    return n;
  });
  EXPECT_EQ(locked, 124);
  // Gives the index of the block holding an address. The address must not lie below the base, as
  // the subtraction is unsigned.
  const auto block = [](ce::DWORD a) { return (a - kFlashKernelBase) / kFlashBlockSize; };
  h.Board().Read([&](BoardState& s) {
    EXPECT_TRUE(s.flash[block(0xB8300000)].locked);
    EXPECT_FALSE(s.flash[block(0xB8340000)].locked);
    EXPECT_FALSE(s.flash[block(0xBA2C0000)].locked) << "the information block stays open";
  });
}

TEST(QvrStartup, TheOlderBuildLeavesTheFlashAndTheStartupRegistersAlone) {
  QvrHarness h;
  h.SetReg(0x28, 0xAABBCCDD);
  ASSERT_TRUE(h.Load(u"qvrold"));
  EXPECT_EQ(h.Reg(0x28), 0xAABBCCDDu);
  // The interrupt mask is set by both builds.
  EXPECT_EQ(h.Reg(0x94), 0x1043Eu);
  EXPECT_EQ(h.Board().Read([](BoardState& s) { return s.flash[12].locked; }), 0);
}

TEST(QvrStartup, AFlashThatNeverGetsReadyDoesNotHoldTheStartAndInterruptsComeBack) {
  QvrHarness h;
  // Has to come before Load, because the flash blocks are locked during startup.
  MakeFlashHang(true);
  ASSERT_TRUE(h.Load());
  EXPECT_TRUE(ce::InterruptsAreOn());
}

TEST(QvrStartup, TheInterruptNumberComesFromTheRegistryWith29ForNone) {
  // -1 leaves the registry value out and 0 stores a zero; both make the driver use 29, which the
  // test holds, so Load fails. With 30 it does not need 29 and starts.
  for (int sysintr : {-1, 0, 30}) {
    SCOPED_TRACE(sysintr);
    QvrHarness h;
    ce::UniqueHandle mine(ce::CreateEvent(0, 0, u""));
    if (sysintr >= 0) QvrHarness::SetValue(kQvrSysintr, static_cast<ce::DWORD>(sysintr));
    // 29 is taken: a driver that wants it cannot start.
    ASSERT_TRUE(ce::InterruptInitialize(29, mine.get(), nullptr, 0));
    EXPECT_EQ(h.Load(), sysintr == 30);
    ce::InterruptDisable(29);
  }
}

TEST(QvrStartup, DeinitStopsEveryThreadAndInitWorksAgain) {
  QvrHarness h;
  ASSERT_TRUE(h.Load());
  h.Stop();
  // Listed while the driver is stopped, so that threads new in the next listing belong to this
  // start.
  auto before = Threads();
  ASSERT_TRUE(h.Start());
  const auto running = Threads();
  EXPECT_GE(std::count_if(running.begin(), running.end(), [&](const auto& t) { return !before.count(t); }), 3)
      << "the interrupt thread and the two watches";
  h.Stop();
  EXPECT_TRUE(StartedThreadsEnded(before, running)) << "the interrupt thread and both watches ended";
  ce::UniqueHandle e(ce::CreateEvent(0, 0, u""));
  // Binding 29 succeeds only if the stopped driver has released it. It is freed again at once,
  // since the next Start needs it.
  EXPECT_TRUE(ce::InterruptInitialize(29, e.get(), nullptr, 0)) << "the interrupt was given back";
  ce::InterruptDisable(29);

  ASSERT_TRUE(h.Start());
  ce::UniqueHandle iobox(ce::OpenEvent(u"IOBOXEvent"));
  // The event being set shows that the restarted interrupt thread really serves causes.
  h.Raise(0x400);
  EXPECT_TRUE(WaitUntil([&] { return ce::WaitForSingleObject(iobox.get(), 0) == ce::WAIT_OBJECT_0; },
                        "the I/O box event is set"));
  h.Stop();

  // A start that fails on the way stops what it had started.
  FailMapping(kPowerControllerBase, true);
  EXPECT_FALSE(h.Start());
  FailMapping(kPowerControllerBase, false);
  // Succeeds only if the failed start left 29 free. Holding it now lets the next start get as far
  // as the interrupt thread and fail there, with the watches already running.
  ASSERT_TRUE(ce::InterruptInitialize(29, e.get(), nullptr, 0));
  before = Threads();
  EXPECT_FALSE(h.Start()) << "the interrupt thread cannot bind";
  EXPECT_TRUE(StartedThreadsEnded(before, Threads())) << "the watches it had started ended";
  ce::InterruptDisable(29);
  EXPECT_TRUE(h.Start());
}

// Thrown by the reset handler to get control back to the test where a real reset would not return.
struct ResetMark {};

TEST(QvrReset, ResetWritesTheKeyWithInterruptsOffInTheNewerBuildOnly) {
  for (const char16_t* build : {u"qvr", u"qvrold"}) {
    QvrHarness h;
    ASSERT_TRUE(h.Load(build));
    bool interrupts_on = true;
    SetResetHandler([&] {
      interrupts_on = ce::InterruptsAreOn();
      throw ResetMark{};
    });
    EXPECT_THROW(h.Control(QVR_CODE_RESET), ResetMark);
    // The std::u16string makes this a comparison of text, not of pointers. Interrupts are expected
    // on in the older build and off in the newer.
    EXPECT_EQ(interrupts_on, build == std::u16string(u"qvrold"));
    // The exception leaves the driver in the middle of its reset, with interrupts still off in the
    // newer build, so the test turns them on before going further.
    ce::INTERRUPTS_ON();
    ce::DWORD word = 0;
    EXPECT_THROW(h.IOControl(h.handle, QVR_CODE_SYNC_RESET, reinterpret_cast<ce::BYTE*>(&word), 4, nullptr, 0, nullptr),
                 ResetMark);
    ce::INTERRUPTS_ON();
  }
}

}  // namespace
