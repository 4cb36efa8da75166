/*
 * Runs the suspend, process and start-up calls against a temporary terminal and checks the board
 * state, registers, processes and files they leave. SuspendSystem blocks until a wake, so the
 * suspend tests run it on another thread, wait until the board reads off, and then wake it from
 * the test thread. The process tests start a probe program and follow it through its output file
 * and the process list. Power handlers and API set flags are shared by the whole test process, so
 * they have to be put back after use.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "ce/board.h"
#include "ce/file.h"
#include "ce/power.h"
#include "ce/process.h"
#include "ce/register_access.h"
#include "ce/sync.h"
#include "ce/terminal_processes.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"

namespace {

using namespace ce::board;

using ce::test::WaitUntil;

PowerState StateOf(Board& b) { return static_cast<PowerState>(b.Read([](BoardState& s) { return s.power_state; })); }

class PowerTest : public ::testing::Test {
 protected:
  // The handlers outlive the test, and the lambdas set below capture its locals by reference.
  // Clearing them keeps a later suspend from calling into a finished test.
  ~PowerTest() override { ce::SetPowerHandlers({}); }
  ce::test::TempTerminal term_;
};

TEST_F(PowerTest, SuspendPowersDriversDownHoldsTheTerminalOffAndPowersThemUpOnWake) {
  auto board = Board::Current();
  std::mutex lock;
  std::vector<std::string> steps;
  // Adds " (off)" only while the board reads kOff. SuspendSystem calls power_down in kGoingOff,
  // halt in kOff, and resume and power_up in kWaking, so only "halt" gets the suffix.
  auto note = [&](const char* s) {
    std::lock_guard g(lock);
    steps.push_back(s + std::string(StateOf(*board) == PowerState::kOff ? " (off)" : ""));
  };
  // The order here is that of the PowerHandlers fields, not the order in which SuspendSystem calls
  // them.
  ce::SetPowerHandlers({[&] { note("power down"); }, [&] { note("power up"); }, [&] { note("halt"); },
                        [&] { note("resume"); }});
  auto* pmc = static_cast<volatile ce::BYTE*>(ce::MmMapIoSpace(kPowerControllerBase, 256, 0));
  auto reg = [&](ce::DWORD off) { return reinterpret_cast<volatile ce::DWORD*>(pmc + off); };
  ce::WRITE_REGISTER_ULONG(reg(0x08), 0x1111);
  ce::WRITE_REGISTER_ULONG(reg(0x30), 0x2222);
  ce::WRITE_REGISTER_ULONG(reg(kPmcConfig), 0x06000070);

  auto suspended = std::async(std::launch::async, [] { ce::SuspendSystem(); });
  // The wake has to wait for this state: SuspendSystem clears wake_request when it begins, and a
  // request to a terminal that is on is answered with kNotOff.
  ASSERT_TRUE(WaitUntil([&] { return StateOf(*board) == PowerState::kOff; }, "the terminal is off"));
  EXPECT_EQ(suspended.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "held off";
  EXPECT_EQ(RequestWake(*board, WakeSource::kLeftTrigger), WakeResult::kNotEnabled) << "the config word says no";
  // The refused request must leave wake_request at zero, otherwise SuspendSystem would return
  // here.
  EXPECT_EQ(suspended.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(RequestWake(*board, WakeSource::kPowerKey), WakeResult::kRequested);
  // Once this returns, the suspending thread has set kOn and made its last handler call, so the
  // state and steps can be compared.
  suspended.get();
  EXPECT_EQ(StateOf(*board), PowerState::kOn);
  EXPECT_EQ(steps, (std::vector<std::string>{"power down", "halt (off)", "resume", "power up"}));
  board->Read([](BoardState& s) {
    EXPECT_EQ(s.suspends, 1u);
    EXPECT_EQ(s.resumes, 1u);
    EXPECT_EQ(s.last_wake, static_cast<std::uint32_t>(WakeSource::kPowerKey));
  });
  // Offset 0x08 is word 2 of the stored registers (0x08 / 4), one of those SuspendSystem zeroes
  // just before it sets kOff.
  EXPECT_EQ(ce::READ_REGISTER_ULONG(reg(0x08)), 0u) << "lost while off";
  EXPECT_EQ(ce::READ_REGISTER_ULONG(reg(0x30)), 0x2222u);
  EXPECT_EQ(ce::READ_REGISTER_ULONG(reg(kPmcConfig)), 0x06000070u) << "kept across power-off";
  EXPECT_EQ(RequestWake(*board, WakeSource::kPowerKey), WakeResult::kNotOff);
  ce::MmUnmapIoSpace(const_cast<ce::BYTE*>(pmc), 256);
}

TEST_F(PowerTest, APowerKeyPressWakesTheTerminal) {
  auto board = Board::Current();
  auto suspended = std::async(std::launch::async, [] { ce::SuspendSystem(); });
  ASSERT_TRUE(WaitUntil([&] { return StateOf(*board) == PowerState::kOff; }, "the terminal is off"));
  HoldPowerKey(*board, 0);
  suspended.get();
  EXPECT_EQ(board->Read([](BoardState& s) { return s.last_wake; }), static_cast<std::uint32_t>(WakeSource::kPowerKey));
}

TEST_F(PowerTest, TheTerminalsProgramsAreFoundHaltedAndEnded) {
  // The probe's output file is expected in this folder, so the folder has to exist before the
  // program runs.
  ASSERT_TRUE(ce::CreateDirectory(u"\\Temp"));
  std::filesystem::create_directories(term_.Files() / "Windows");
  std::ofstream(term_.Files() / "Windows" / "startupprobe.exe") << ce::ProgramImageContent("startupprobe");
  ce::PROCESS_INFORMATION pi{};
  // The probe must still be alive when it is halted and ended below. Start-up runs pass an empty
  // argument instead, and those end by themselves.
  ASSERT_TRUE(ce::CreateProcess(u"\\Windows\\startupprobe.exe", u"stay", &pi));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(term_.Files() / "Temp" / "startup-runs.txt"); },
                        "the program runs"));
  auto pids = ce::TerminalProcesses(term_.Root());
  ASSERT_EQ(pids, std::vector<pid_t>{static_cast<pid_t>(pi.dwProcessId)}) << "the program, not the test itself";
  ce::HaltProcesses(pids);
  // The third field of /proc/PID/stat is the process state, where "T" means stopped. Splitting at
  // spaces works because the probe's name contains none.
  auto state = [&] {
    std::ifstream stat("/proc/" + std::to_string(pids[0]) + "/stat");
    std::string pid, name, st;
    stat >> pid >> name >> st;
    return st;
  };
  // The signal is sent without waiting for its effect, so the state is polled.
  EXPECT_TRUE(WaitUntil([&] { return state() == "T"; }, "the program is halted"));
  ce::ContinueProcesses(pids);
  EXPECT_EQ(ce::EndTerminalProcesses(term_.Root()), 1);
  // The handle from CreateProcess is still open, so the ended process can be waited for.
  EXPECT_EQ(ce::WaitForSingleObject(pi.hProcess, 5000), ce::WAIT_OBJECT_0);
  EXPECT_TRUE(ce::TerminalProcesses(term_.Root()).empty());
  ce::CloseHandle(pi.hProcess);
  ce::CloseHandle(pi.hThread);
}

TEST_F(PowerTest, EachStartupProgramRunsOnce) {
  ASSERT_TRUE(ce::CreateDirectory(u"\\Temp"));
  const auto startup = term_.Files() / "Windows" / "\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7";
  std::filesystem::create_directories(startup);
  // The upper-case extension checks that the "*.exe" search ignores case, and notes.txt below
  // checks that other files are left out.
  for (const char* name : {"A.exe", "b.EXE"}) std::ofstream(startup / name) << ce::ProgramImageContent("startupprobe");
  std::ofstream(startup / "notes.txt") << "not a program";
  EXPECT_EQ(ce::RunStartupPrograms(), 2);
  const auto runs = term_.Files() / "Temp" / "startup-runs.txt";
  auto lines = [&] {
    std::ifstream in(runs);
    int n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
  };
  // Once the programs have ended, nothing more comes.
  ASSERT_TRUE(WaitUntil([&] { return ce::TerminalProcesses(term_.Root()).empty(); }, "the start-up programs end"));
  // Two programs with one line for each run give 2; a second start of either would give more.
  EXPECT_EQ(lines(), 2);
}

TEST_F(PowerTest, ApiSetsAreReadyUnlessATestSaysOtherwise) {
  EXPECT_TRUE(ce::IsApiSetReady(16));
  ce::SetApiSetReady(16, false);
  EXPECT_FALSE(ce::IsApiSetReady(16));
  // The flag would outlast this test's terminal, so the set is made ready again.
  ce::SetApiSetReady(16, true);
  EXPECT_TRUE(ce::IsApiSetReady(16));
}

}  // namespace
