// Nothing of an ended run or of a stopped terminal goes on running. A
// `termsim run` killed (SIGKILL) or asked to end (SIGTERM) takes everything
// its program started with it, children of children included, however they
// detached; `termsim stop` ends every process of the terminal, whoever
// started it, so that nothing of it answers on a link afterwards. Each case
// waits until what it ends is running, as a condition the test can see, then
// checks what is left and that the next run or another pair works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/process.h"
#include "ce/shared_region.h"
#include "ce/terminal_processes.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/wait_until.h"
#include "kirp/test_files.h"
#include "tool_terminal.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ce::test::RunningTool;
using ce::test::ToolResult;
using ce::test::WaitUntil;

// The program a process runs (its executable's file name), empty once it has gone.
std::string ProgramOf(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename().string();
}

// The programs of the terminal's processes, sorted.
std::vector<std::string> ProgramsOf(const fs::path& root) {
  std::vector<std::string> programs;
  for (pid_t pid : ce::TerminalProcesses(root)) programs.push_back(ProgramOf(pid));
  std::sort(programs.begin(), programs.end());
  return programs;
}

bool Runs(const fs::path& root, const std::string& program) {
  const auto programs = ProgramsOf(root);
  return std::find(programs.begin(), programs.end(), program) != programs.end();
}

std::string Listed(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// A terminal made with the terminal tool, whose device host the test starts;
// stopped at the end.
class HostedTerminal : public ToolTerminal {
 public:
  HostedTerminal() {
    // A transfer that lost its peer gives up soon, not after a minute.
    EXPECT_EQ(Tool({"reg", Dir(), "set", "HKCU\\Software\\ORVIK\\KIRP", "CONWAIT", "REG_DWORD", "10"}), 0);
  }
  ~HostedTerminal() { Tool({"stop", Dir()}); }

  std::string Dir() const { return Root().string(); }
  ToolResult Termsim(const std::string& verb) const { return ce::test::RunTool({"termsim", verb, Dir()}); }
  std::unique_ptr<RunningTool> Run(const std::vector<std::string>& command) const {
    std::vector<std::string> argv{"termsim", "run", Dir()};
    argv.insert(argv.end(), command.begin(), command.end());
    return std::make_unique<RunningTool>(argv);
  }
};

// The terminal window an operator starts a run from: a pseudo-terminal that
// the run has as its controlling terminal, whose Ctrl+C the kernel sends to
// the run's whole process group.
class OperatorTerminal {
 public:
  OperatorTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    EXPECT_TRUE(master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0);
  }
  ~OperatorTerminal() { ::close(master_); }
  // `argv` started in a session of its own, from this terminal, with SIGINT
  // at its default as an interactive shell leaves it (a test started in the
  // background of a script has it ignored, and would hand that down).
  std::vector<std::string> From(const std::vector<std::string>& argv) const {
    std::vector<std::string> line{"/bin/bash", "-c", "exec env --default-signal=INT setsid -w -c \"$@\" <\"$0\"",
                                  ::ptsname(master_)};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
  }
  bool PressCtrlC() const { return ::write(master_, "\x03", 1) == 1; }

 private:
  int master_;
};

// A run of host commands killed, asked to end or interrupted from its
// terminal once all it started runs: the shell, its children in the
// background, in a session of their own after their parent ended, with a
// cleared environment (no terminal named in it).
TEST(KilledRunTest, TakesEverythingItsHostCommandStarted) {
  constexpr int kCtrlC = 0;
  struct Case {
    const char* what;
    const char* script;  // started with the pid file as $0; each process it starts notes its pid
    std::size_t processes;
    int signal;  // or kCtrlC on the terminal it was started from
    int status;  // the run's
  };
  const Case cases[] = {
      {"a child waited for", "sleep 300 & echo $! >> \"$0\"; wait", 2, SIGKILL, 128 + SIGKILL},
      {"a child waited for, asked to end", "sleep 300 & echo $! >> \"$0\"; wait", 2, SIGTERM, 128 + SIGTERM},
      {"a detached child in a session of its own, its parent gone",
       "(setsid sleep 300 & echo $! >> \"$0\"); sleep 300 & echo $! >> \"$0\"; wait", 3, SIGKILL, 128 + SIGKILL},
      {"the same, asked to end", "(setsid sleep 300 & echo $! >> \"$0\"); sleep 300 & echo $! >> \"$0\"; wait", 3,
       SIGTERM, 128 + SIGTERM},
      // The shell ends at the interrupt whatever it is doing then; its
      // children in the background do not take it, as usual.
      {"the same, Ctrl+C on the run's terminal",
       "trap 'exit 130' INT; (setsid sleep 300 & echo $! >> \"$0\"); sleep 300 & echo $! >> \"$0\"; wait", 3, kCtrlC,
       128 + SIGINT},
      {"a child that names no terminal", "env -i sleep 300 & echo $! >> \"$0\"; wait", 2, SIGKILL, 128 + SIGKILL},
  };
  ToolTerminal terminal;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path pids_file = terminal.Root() / "pids.txt";
    fs::remove(pids_file);
    const std::string script = std::string("echo $$ >> \"$0\"; ") + c.script;
    const std::vector<std::string> argv{ce::test::ToolPath("termsim").string(),
                                        "run",
                                        terminal.Root().string(),
                                        "--",
                                        "bash",
                                        "-c",
                                        script,
                                        pids_file.string()};
    OperatorTerminal window;
    RunningTool run(c.signal == kCtrlC ? window.From(argv) : argv);
    std::vector<pid_t> pids;
    ASSERT_TRUE(WaitUntil(
        [&] {
          pids.clear();
          std::ifstream in(pids_file);
          for (pid_t pid; in >> pid;) pids.push_back(pid);
          return pids.size() == c.processes &&
                 std::all_of(pids.begin() + 1, pids.end(), [](pid_t p) { return ProgramOf(p) == "sleep"; });
        },
        "everything runs", 60s));
    if (c.signal == kCtrlC) {
      ASSERT_TRUE(window.PressCtrlC());
    } else {
      run.Signal(c.signal);
    }
    const ToolResult ended = run.Wait(1min);
    EXPECT_EQ(ended.status, c.status) << ended;
    for (pid_t pid : pids) {
      EXPECT_TRUE(WaitUntil([&] { return !ce::ProcessAlive(pid); }, "process " + std::to_string(pid) + " ends"));
    }
    EXPECT_EQ(Listed(ProgramsOf(terminal.Root())), "");
  }
}

// A run of Mirrel receiving, killed or asked to end while its KIRP_MRL waits
// on the infrared link: the KIRP_MRL goes with it, so the next receive on the
// terminal takes the next backup and restores it.
TEST(KilledRunTest, TakesTheTransferItsProgramStartedAndTheNextBackupIsRestored) {
  ce::test::TempIrdaSpace space;
  HostedTerminal sender;
  HostedTerminal receiver;
  for (const HostedTerminal* t : {&sender, &receiver}) ASSERT_EQ(t->Termsim("start").status, 0);
  for (int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    auto receiving = receiver.Run({"Mirrel", "r"});
    ASSERT_TRUE(WaitUntil([&] { return Runs(receiver.Root(), "KIRP_MRL"); }, "Mirrel's KIRP_MRL waits", 60s));
    receiving->Signal(signal);
    receiving->Wait(1min);
    EXPECT_TRUE(WaitUntil([&] { return ProgramsOf(receiver.Root()) == std::vector<std::string>{"devicehost"}; },
                          "only the device host runs"))
        << Listed(ProgramsOf(receiver.Root()));

    receiving = receiver.Run({"Mirrel", "r"});
    auto sending = sender.Run({"Mirrel", "srfad"});
    const ToolResult sent = sending->Wait(3min);
    const ToolResult received = receiving->Wait(3min);
    EXPECT_EQ(sent.status, 0) << sent;
    EXPECT_EQ(received.status, 30) << received << "(received, registry keys restored, no restart)";
  }
}

// A stop ends every process of the terminal: a start-up program that the
// device host started, Mirrel started by a run with the KIRP_MRL it started
// waiting on the infrared link, a host command and its children (one with a
// cleared environment, which names no terminal); also when the
// device host had crashed before. Nothing of it answers afterwards: another
// pair in the same infrared space copies as if it had never been there, and
// the terminal starts again.
TEST(StoppedTerminalTest, EndsEveryProcessOfTheTerminalAndNothingOfItAnswers) {
  struct Case {
    const char* what;
    bool host_crashed;
  };
  const Case cases[] = {{"running", false}, {"its device host crashed", true}};
  ce::test::TempIrdaSpace space;
  ToolTerminal sender;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostedTerminal stopped;
    const fs::path startup = stopped.Root() / "fs" / "Windows" / "\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7";
    fs::copy_file(stopped.Root() / "fs" / "Windows" / "Hotwatcher.exe", startup / "Hotwatcher.exe");
    ASSERT_EQ(stopped.Termsim("start").status, 0);
    auto mirrel = stopped.Run({"Mirrel", "r"});
    auto shell = stopped.Run({"--", "bash", "-c", "sleep 300 & env -i sleep 300 & wait"});
    const std::vector<std::string> all{"Hotwatcher", "KIRP_MRL", "Mirrel", "bash", "devicehost", "sleep", "sleep"};
    ASSERT_TRUE(WaitUntil([&] { return ProgramsOf(stopped.Root()) == all; }, "everything runs", 60s))
        << Listed(ProgramsOf(stopped.Root()));
    if (c.host_crashed) {
      for (pid_t pid : ce::TerminalProcesses(stopped.Root()))
        if (ProgramOf(pid) == "devicehost") ::kill(pid, SIGKILL);
      ASSERT_TRUE(WaitUntil([&] { return !Runs(stopped.Root(), "devicehost"); }, "the device host has gone"));
    }

    const ToolResult stop = stopped.Termsim("stop");
    EXPECT_EQ(stop.status, 0) << stop;
    // Running, each of the six goes; a crash may have ended one that needed the host.
    EXPECT_NE(stop.out.find(c.host_crashed ? "program(s) ended" : "; 6 program(s) ended"), std::string::npos) << stop;
    EXPECT_EQ(Listed(ProgramsOf(stopped.Root())), "") << "nothing runs once the stop has returned";
    EXPECT_FALSE(mirrel->Wait(1min).timed_out);
    EXPECT_FALSE(shell->Wait(1min).timed_out);

    // Another pair: its sender finds no one but its own receiver.
    ToolTerminal other;
    other.Use();
    const std::string content(100000, 'x');
    sender.Use();
    ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\pair.bin", content));
    RunningTool receiving({"KIRP_MRL", "/Y={IrDA,,}"}, ce::test::InTerminal(other.Root()));
    RunningTool sending({"KIRP_MRL", "/Y={IrDA,,H}", "/SO", "\\Temp\\pair.bin", "\\Temp\\"},
                        ce::test::InTerminal(sender.Root()));
    EXPECT_EQ(sending.Wait().status, 0) << sender.StatusLog();
    EXPECT_EQ(receiving.Wait().status, 0) << other.StatusLog();
    other.Use();
    EXPECT_EQ(kirp::ReadTestFile("\\Temp\\pair.bin"), content);
    stopped.Use();
    EXPECT_FALSE(kirp::ReadTestFile("\\Temp\\pair.bin").has_value()) << "nothing reached the stopped terminal";

    const ToolResult start = stopped.Termsim("start");
    EXPECT_EQ(start.status, 0) << start;
    EXPECT_NE(stopped.Termsim("status").out.find("device host: running"), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
