// A running terminal's power, as an operator drives it with the terminal tool:
// the power key held until the terminal goes off, a wake source, and a soft
// reset that ends the terminal's programs and runs its start-up programs once.
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "ce/board.h"
#include "ce/process.h"
#include "ce/terminal.h"
#include "ce/testing/temp_terminal.h"
#include "qms_client.h"

namespace {

using namespace ce::board;

enum class Env { kOutside, kNamingTheTerminal };

// The operator's terminal tool, run from outside the terminal: by default its
// environment names no terminal; naming it, the tool is still no program of
// the terminal, and a power-off does not hold it.
std::string Termsim(const std::vector<std::string>& args, int* status = nullptr, Env how = Env::kOutside) {
  std::vector<std::string> argv{(ce::ProgramDir() / "termsim").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const bool names_terminal = std::string_view(*e).rfind(std::string(ce::kTerminalEnv) + "=", 0) == 0;
    if (!names_terminal || how == Env::kNamingTheTerminal) env.emplace_back(*e);
  }
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> argp = pointers(argv), envp = pointers(env);
  int out_pipe[2];
  if (::pipe(out_pipe) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(out_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(out_pipe[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out_pipe[0]);
  int rc = 0;
  while (::waitpid(pid, &rc, 0) < 0 && errno == EINTR) {
  }
  if (status) *status = WEXITSTATUS(rc);
  return out;
}

template <class F>
bool Eventually(F f, int ms = 20000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return f();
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
  int StartProgram() {
    return ce::SpawnInTerminal(term.Root(), {(ce::ProgramDir() / "startupprobe").string(), "stay"});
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
  const int program = StartProgram();
  ASSERT_GT(program, 0);
  ASSERT_TRUE(Eventually([&] { return Contains(Runs(), "ran stay"); }));
  // The key counts once the driver has seen it let go after the start.
  ASSERT_TRUE(Eventually([&] { return (PowerControllerRegister(*board, kPmcEnable) & kPmcPowerKeyBit) != 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the hold-off of 1 tick

  int rc = 0;
  std::string out = Termsim({"press", dir, "power", "100"}, &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_TRUE(Contains(out, "the terminal is on")) << out << "a short press does nothing";
  out = Termsim({"press", dir, "power", "1500"}, &rc, Env::kNamingTheTerminal);
  EXPECT_TRUE(Contains(out, "the terminal is off")) << out;
  out = Termsim({"status", dir});
  EXPECT_TRUE(Contains(out, "power: off since")) << out;
  EXPECT_TRUE(Contains(out, "last power-off cause 6")) << out;
  EXPECT_TRUE(Eventually([&] { return ProcessState(program) == 'T'; })) << "the terminal's programs are held";

  out = Termsim({"wake", dir, "elbow"}, &rc);
  EXPECT_EQ(rc, 2) << out;
  out = Termsim({"wake", dir, "left-trigger"}, &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_TRUE(Contains(out, "woke up (the left trigger key)")) << out;
  EXPECT_NE(ProcessState(program), 'T');
  out = Termsim({"status", dir});
  EXPECT_TRUE(Contains(out, "power: on")) << out;
  EXPECT_TRUE(Contains(out, "power-offs: 1, resumes: 1, soft resets: 0, last woken by the left trigger key")) << out;
  out = Termsim({"wake", dir}, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(Contains(out, "nothing to wake")) << out;
  ::kill(program, SIGKILL);
  ce::WaitFullExitCode(program);
}

TEST_F(PowerCommandsTest, ThePowerOffCodeWaitsForAWakeSourceThatIsSwitchedOn) {
  // Only the trigger keys (and the power key) wake the terminal.
  ASSERT_EQ(QMSSetBootableButtons(0x1800), 1);
  std::uint32_t mode = 0;
  ASSERT_EQ(QMSSetCPUMode(1024), 1);
  auto off = std::async(std::launch::async, [] { QMSPowerOff(); });
  ASSERT_TRUE(Eventually([&] { return Power() == PowerState::kOff; }));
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
  ASSERT_TRUE(Eventually([&] { return Runs() == "ran \n"; })) << Runs();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Runs(), "ran \n") << "once";
}

TEST_F(PowerCommandsTest, ASoftResetEndsTheProgramsKeepsTheRegistryAndRunsTheStartupProgramsOnce) {
  const auto startup = term.Files() / "Windows" / "\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7";
  std::filesystem::create_directories(startup);
  std::ofstream(startup / "probe.exe") << ce::ProgramImageContent("startupprobe");
  int rc = 0;
  ASSERT_EQ((Termsim({"reg", dir, "set", "HKLM\\Software\\Kept", "Value", "REG_DWORD", "7"}, &rc), rc), 0);
  const int program = StartProgram();
  ASSERT_GT(program, 0);
  ASSERT_TRUE(Eventually([&] { return Contains(Runs(), "ran stay"); }));

  QMSSoftReset();  // the device host goes away under the call
  const auto ended = ce::WaitFullExitCode(program);
  EXPECT_TRUE(ended.has_value()) << "the program was ended";
  ASSERT_TRUE(Eventually([&] { return Contains(Termsim({"status", dir}), "soft resets: 1"); }));
  ASSERT_TRUE(Eventually([&] { return Runs() == "ran stay\nran \n"; })) << Runs();
  std::string out = Termsim({"status", dir}, &rc);
  EXPECT_TRUE(Contains(out, "device host: running")) << out;
  EXPECT_TRUE(Contains(out, "QVR1:")) << out;
  EXPECT_TRUE(Contains(out, "power: on")) << out;
  EXPECT_EQ(Termsim({"reg", dir, "get", "HKLM\\Software\\Kept", "Value"}), "7\n");
  EXPECT_EQ(QMSAPOGet(), 0) << "the drivers serve again";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Runs(), "ran stay\nran \n") << "each start-up program once";
}

}  // namespace
