// A running terminal's power, as an operator drives it with the terminal tool:
// the power key held until the terminal goes off, a wake source, and a soft
// reset that ends the terminal's programs and runs its start-up programs once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>

#include "ce/board.h"
#include "ce/process.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "qms_client.h"

namespace {

using namespace ce::board;
using ce::test::WaitUntil;

enum class Env { kOutside, kNamingTheTerminal };

// The operator's terminal tool, run from outside the terminal: by default its
// environment names no terminal; naming it, the tool is still no program of
// the terminal, and a power-off does not hold it. Both outputs, in one text.
std::string Termsim(const std::vector<std::string>& args, int* status = nullptr, Env how = Env::kOutside) {
  std::vector<std::string> argv{"termsim"};
  argv.insert(argv.end(), args.begin(), args.end());
  ce::test::ToolEnv env;
  if (how == Env::kOutside) env.emplace_back(ce::kTerminalEnv, std::nullopt);
  const auto r = ce::test::RunTool(argv, env);
  if (status) *status = r.status;
  return r.out + r.err;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The state letter of a process (R, S, T, ...).
char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

class PowerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int rc = 0;
    ASSERT_EQ((Termsim({"init", dir}, &rc), rc), 0);
    // A power key that counts 1 s after a start and powers off after 500 ms.
    for (auto [name, value] : {std::pair{"PowerOffKeyReadyTime", "1"}, std::pair{"PowerKeySenseTime", "1"}}) {
      ASSERT_EQ((Termsim({"reg", dir, "set", "HKLM\\Drivers\\BuiltIn\\qvr", name, "REG_DWORD", value}, &rc), rc), 0);
    }
    const std::string out = Termsim({"start", dir}, &rc);
    ASSERT_EQ(rc, 0) << out;
    board = Board::Of(term.Root());
    ASSERT_TRUE(board);
  }
  void TearDown() override { Termsim({"stop", dir}); }

  // A program of the terminal that runs until it is ended.
  std::unique_ptr<ce::test::RunningTool> StartProgram() {
    return std::make_unique<ce::test::RunningTool>(std::vector<std::string>{"startupprobe", "stay"},
                                                   ce::test::InTerminal(term.Root()));
  }
  std::string Runs() {
    std::ifstream in(term.Files() / "Temp" / "startup-runs.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  PowerState Power() { return static_cast<PowerState>(board->Read([](BoardState& s) { return s.power_state; })); }

  ce::test::TempTerminal term;
  std::string dir = term.Root().string();
  std::shared_ptr<Board> board;
};

TEST_F(PowerCommandsTest, HoldingThePowerKeyPowersOffAndAWakeSourceBringsTheTerminalBack) {
  const auto program = StartProgram();
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(WaitUntil([&] { return Contains(Runs(), "ran stay"); }, "the program runs"));
  // The key counts once the driver has seen it let go after the start.
  ASSERT_TRUE(WaitUntil([&] { return (PowerControllerRegister(*board, kPmcEnable) & kPmcPowerKeyBit) != 0; },
                        "the driver has the power key enabled"));
  // The driver started before it enabled the key; its hold-off of one tick of
  // the controller's counter has passed once the counter has moved by one.
  const ce::DWORD started = PowerControllerRegister(*board, kPmcCounter);
  ASSERT_TRUE(WaitUntil([&] { return PowerControllerRegister(*board, kPmcCounter) - started >= 1; },
                        "the power key's hold-off has passed"));

  int rc = 0;
  std::string out = Termsim({"press", dir, "power", "100"}, &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_TRUE(Contains(out, "the terminal is on")) << out << "a short press does nothing";
  out = Termsim({"press", dir, "power", "1500"}, &rc, Env::kNamingTheTerminal);
  EXPECT_TRUE(Contains(out, "the terminal is off")) << out;
  out = Termsim({"status", dir});
  EXPECT_TRUE(Contains(out, "power: off since")) << out;
  EXPECT_TRUE(Contains(out, "last power-off cause 6")) << out;
  EXPECT_TRUE(WaitUntil([&] { return ProcessState(program->Pid()) == 'T'; }, "the terminal's programs are held"));

  out = Termsim({"wake", dir, "elbow"}, &rc);
  EXPECT_EQ(rc, 2) << out;
  out = Termsim({"wake", dir, "left-trigger"}, &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_TRUE(Contains(out, "woke up (the left trigger key)")) << out;
  EXPECT_NE(ProcessState(program->Pid()), 'T');
  out = Termsim({"status", dir});
  EXPECT_TRUE(Contains(out, "power: on")) << out;
  EXPECT_TRUE(Contains(out, "power-offs: 1, resumes: 1, soft resets: 0, last woken by the left trigger key")) << out;
  out = Termsim({"wake", dir}, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(Contains(out, "nothing to wake")) << out;
  program->Signal(SIGKILL);
  program->Wait();
}

TEST_F(PowerCommandsTest, ThePowerOffCodeWaitsForAWakeSourceThatIsSwitchedOn) {
  // Only the trigger keys (and the power key) wake the terminal.
  ASSERT_EQ(QMSSetBootableButtons(0x1800), 1);
  std::uint32_t mode = 0;
  ASSERT_EQ(QMSSetCPUMode(1024), 1);
  auto off = std::async(std::launch::async, [] { QMSPowerOff(); });
  ASSERT_TRUE(WaitUntil([&] { return Power() == PowerState::kOff; }, "the terminal is off"));
  int rc = 0;
  std::string out = Termsim({"wake", dir, "iobox"}, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(Contains(out, "the I/O box does not wake the terminal")) << out;
  EXPECT_TRUE(Contains(Termsim({"status", dir}), "processor speed: normal"));
  EXPECT_EQ(off.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  out = Termsim({"wake", dir, "right-trigger"}, &rc);
  EXPECT_EQ(rc, 0) << out;
  off.get();
  EXPECT_EQ(QMSGetCPUMode(&mode), 1);
  EXPECT_EQ(mode, 1024u);
  EXPECT_TRUE(Contains(Termsim({"status", dir}), "processor speed: high"));
}

TEST_F(PowerCommandsTest, AColdStartRunsTheStartupProgramsOnceAsASoftResetDoes) {
  const auto startup = term.Files() / "Windows" / "\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7";
  ASSERT_TRUE(std::filesystem::is_directory(startup)) << "a new terminal has its start-up folder";
  int rc = 0;
  ASSERT_EQ((Termsim({"stop", dir}, &rc), rc), 0);
  std::ofstream(startup / "probe.exe") << ce::ProgramImageContent("startupprobe");
  const std::string out = Termsim({"start", dir}, &rc);
  ASSERT_EQ(rc, 0) << out;
  ASSERT_TRUE(WaitUntil([&] { return Runs() == "ran \n"; }, "the start-up program runs")) << Runs();
  ASSERT_TRUE(WaitUntil([&] { return ce::TerminalProcesses(term.Root()).size() == 1; }, "the start-up program ends"));
  EXPECT_EQ(Runs(), "ran \n") << "once";
}

TEST_F(PowerCommandsTest, ASoftResetEndsTheProgramsKeepsTheRegistryAndRunsTheStartupProgramsOnce) {
  const auto startup = term.Files() / "Windows" / "\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7";
  std::filesystem::create_directories(startup);
  std::ofstream(startup / "probe.exe") << ce::ProgramImageContent("startupprobe");
  int rc = 0;
  ASSERT_EQ((Termsim({"reg", dir, "set", "HKLM\\Software\\Kept", "Value", "REG_DWORD", "7"}, &rc), rc), 0);
  const auto program = StartProgram();
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(WaitUntil([&] { return Contains(Runs(), "ran stay"); }, "the program runs"));

  QMSSoftReset();  // the device host goes away under the call
  const auto ended = program->Wait();
  EXPECT_FALSE(ended.timed_out) << "the program was ended";
  ASSERT_TRUE(WaitUntil([&] { return Contains(Termsim({"status", dir}), "soft resets: 1"); }, "the reset is counted"));
  ASSERT_TRUE(WaitUntil([&] { return Runs() == "ran stay\nran \n"; }, "the start-up program runs")) << Runs();
  std::string out = Termsim({"status", dir}, &rc);
  EXPECT_TRUE(Contains(out, "device host: running")) << out;
  EXPECT_TRUE(Contains(out, "QVR1:")) << out;
  EXPECT_TRUE(Contains(out, "power: on")) << out;
  EXPECT_EQ(Termsim({"reg", dir, "get", "HKLM\\Software\\Kept", "Value"}), "7\n");
  EXPECT_EQ(QMSAPOGet(), 0) << "the drivers serve again";
  // Once the start-up program has ended, only the device host runs, and
  // nothing more is started.
  ASSERT_TRUE(WaitUntil([&] { return ce::TerminalProcesses(term.Root()).size() == 1; }, "the start-up program ends"));
  EXPECT_EQ(Runs(), "ran stay\nran \n") << "each start-up program once";
}

}  // namespace
