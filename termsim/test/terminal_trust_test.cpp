// A terminal that refuses what it cannot trust, and programs that do not
// outlive the command that runs them: damaged stores stop `termsim start` and
// every program before anything is written to them, `status` and `stop` say
// when they cannot tell, a terminal is its owner's alone, `init` wants a
// folder, and `termsim run` takes its program with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ce/process.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"

namespace {

namespace fs = std::filesystem;
using ce::test::RunTool;
using ce::test::ToolResult;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

// The process has ended (gone, or a zombie that nobody has reaped yet).
bool Ended(int pid) {
  const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
  const auto paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren + 2, 1, "Z") == 0;
}

mode_t Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class TerminalTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Termsim({"init", Dir()}).status, 0) << last_;
    std::ofstream(terminal_.Files() / "Windows" / "ceprobe.exe") << ce::ProgramImageContent("ceprobe");
  }
  void TearDown() override { RunTool({"termsim", "stop", Dir()}); }

  std::string Dir() const { return terminal_.Root().string(); }
  ToolResult Termsim(std::vector<std::string> args) {
    args.insert(args.begin(), "termsim");
    last_ = RunTool(args);
    return last_;
  }

  ce::test::TempTerminal terminal_;
  ToolResult last_;
};

TEST_F(TerminalTrustTest, InitWantsAFolder) {
  const ToolResult r = Termsim({"init", ""});
  EXPECT_EQ(r.status, 2) << r;
  EXPECT_NE(r.err.find("usage: termsim init DIR"), std::string::npos) << r;
}

// Each kind of damage, to each store: `termsim start` and a program refuse
// the terminal with the file and what is wrong, and the store stays as it was.
TEST_F(TerminalTrustTest, DamagedStoresAreRefusedAndLeftAsTheyAre) {
  const fs::path root = terminal_.Root();
  const std::string sound_registry = Read(root / "registry.db");
  ASSERT_GE(sound_registry.size(), 8192u) << "a registry of more than one page";
  std::mt19937 random(19);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(random());

  struct Damage {
    const char* what;
    const char* store;
    std::string bytes;  // what the store holds; empty and `folder`: a folder in its place
    bool folder;
    const char* said;
  };
  const std::vector<Damage> damages = {
      {"random bytes", "registry.db", noise, false, "is not an SQLite database"},
      {"cut short at a page", "registry.db", sound_registry.substr(0, 4096), false, "is cut short"},
      {"cut short inside a page", "registry.db", sound_registry.substr(0, 5000), false, "is cut short"},
      {"empty", "registry.db", "", false, "is empty"},
      {"a folder", "registry.db", "", true, "is a folder"},
      {"random bytes", "objectstore.db", noise, false, "is not an SQLite database"},
      {"empty", "objectstore.db", "", false, "is empty"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(std::string(d.store) + ": " + d.what);
    const fs::path store = root / d.store;
    const fs::path wal = root / (std::string(d.store) + "-wal");
    const bool had_wal = fs::exists(wal);
    const std::string wal_before = Read(wal);
    if (d.folder) {
      fs::remove(store);
      fs::create_directory(store);
    } else {
      Write(store, d.bytes);
    }

    ToolResult r = Termsim({"start", Dir()});
    EXPECT_NE(r.status, 0) << r;
    EXPECT_NE(r.err.find(store.string()), std::string::npos) << r;
    EXPECT_NE(r.err.find(d.said), std::string::npos) << r;
    EXPECT_FALSE(RunTool({"termsim", "status", Dir()}).out.find("running (pid") != std::string::npos);

    r = Termsim({"run", Dir(), "peghelp", "file:x.htm"});
    EXPECT_EQ(r.status, 255) << r;
    EXPECT_NE(r.err.find("0xC0000102"), std::string::npos) << r;
    EXPECT_NE(r.err.find(store.string()), std::string::npos) << r;
    EXPECT_NE(r.err.find(d.said), std::string::npos) << r;

    if (d.folder) {
      EXPECT_TRUE(fs::is_directory(store));
      EXPECT_TRUE(fs::is_empty(store));
      fs::remove(store);
    } else {
      EXPECT_EQ(Read(store), d.bytes) << "nothing written over it";
    }
    EXPECT_EQ(fs::exists(wal), had_wal);
    EXPECT_EQ(Read(wal), wal_before);
    if (std::string(d.store) == "registry.db") {
      Write(store, sound_registry);
    } else {
      fs::remove(store);
    }
  }
  // Put right, the terminal starts.
  EXPECT_EQ(Termsim({"start", Dir()}).status, 0) << last_;
}

TEST_F(TerminalTrustTest, ATerminalWithoutItsRegistryIsNotStarted) {
  fs::remove(terminal_.Root() / "registry.db");
  const ToolResult r = Termsim({"start", Dir()});
  EXPECT_NE(r.status, 0) << r;
  EXPECT_NE(r.err.find("registry.db is missing"), std::string::npos) << r;
  EXPECT_NE(r.err.find("termsim init"), std::string::npos) << r;
}

TEST_F(TerminalTrustTest, StatusAndStopSayWhenTheyCannotTell) {
  const fs::path lock = terminal_.Root() / "run" / "devicehost.lock";
  fs::remove(lock);
  fs::create_directory(lock);  // a lock file that cannot be opened
  for (const char* command : {"status", "stop"}) {
    SCOPED_TRACE(command);
    const ToolResult r = Termsim({command, Dir()});
    EXPECT_NE(r.status, 0) << r;
    EXPECT_NE(r.err.find("cannot tell whether the device host runs"), std::string::npos) << r;
    EXPECT_NE(r.err.find(lock.string()), std::string::npos) << r;
    EXPECT_EQ(r.out.find("not running"), std::string::npos) << r;
  }
  fs::remove(lock);
  EXPECT_EQ(Termsim({"status", Dir()}).status, 0) << last_;
  EXPECT_NE(last_.out.find("not running"), std::string::npos) << last_;
}

TEST_F(TerminalTrustTest, ATerminalIsItsOwnersAlone) {
  const fs::path root = terminal_.Root();
  // Made loose (an older terminal, a careless umask), init makes it tight again.
  for (const char* folder : {"", "fs", "hardware"}) fs::permissions(root / folder, fs::perms::all);
  fs::permissions(root / "registry.db", fs::perms::all);
  const mode_t old_mask = ::umask(0);
  EXPECT_EQ(Termsim({"init", Dir()}).status, 0) << last_;
  for (const char* folder : {"", "fs", "hardware", "run"}) EXPECT_EQ(Mode(root / folder), 0700u) << folder;
  EXPECT_EQ(Mode(root / "registry.db"), 0600u);

  // The registry's -wal and -shm, made by SQLite while the host has it open.
  ASSERT_EQ(Termsim({"start", Dir()}).status, 0) << last_;
  EXPECT_EQ(Termsim({"reg", Dir(), "set", "HKCU\\Software\\Trust", "Value", "REG_DWORD", "1"}).status, 0) << last_;
  ::umask(old_mask);
  for (const char* part : {"-wal", "-shm"}) {
    const fs::path file = root / (std::string("registry.db") + part);
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(Mode(file), 0600u) << file;
  }

  // A registry made new is the owner's from the start.
  ASSERT_EQ(Termsim({"stop", Dir()}).status, 0) << last_;
  ce::test::TempTerminal fresh;
  ::umask(0);
  EXPECT_EQ(RunTool({"termsim", "init", fresh.Root().string()}).status, 0);
  ::umask(old_mask);
  EXPECT_EQ(Mode(fresh.Root() / "registry.db"), 0600u);
  EXPECT_EQ(Mode(fresh.Root()), 0700u);
}

// The program that `termsim run` started goes with it: a signal is passed on
// (and becomes the program's close request), and a run that is killed takes
// its program with it.
TEST_F(TerminalTrustTest, RunTakesItsProgramWithIt) {
  {
    ce::test::RunningTool run({"termsim", "run", Dir(), "ceprobe", "console"});
    ASSERT_TRUE(ce::test::WaitUntil([&] { return run.OutSoFar().find("ready") != std::string::npos; }, "it runs"));
    run.Signal(SIGTERM);
    const ToolResult r = run.Wait(std::chrono::seconds(30));
    EXPECT_EQ(r.status, 255) << r;
    EXPECT_NE(r.err.find("0xC000013A"), std::string::npos) << "the program's own end, passed on: " << r;
  }
  {
    ce::test::RunningTool holder({"termsim", "run", Dir(), "ceprobe", "console"});
    ASSERT_TRUE(ce::test::WaitUntil([&] { return holder.OutSoFar().find("ready") != std::string::npos; }, "it runs"));
    const std::string children = "/proc/" + std::to_string(holder.Pid()) + "/task/" + std::to_string(holder.Pid()) +
                                 "/children";
    const std::string program = Read(children);
    ASSERT_FALSE(program.empty());
    const int program_pid = std::stoi(program);
    holder.Signal(SIGKILL);
    holder.Wait();
    EXPECT_TRUE(ce::test::WaitUntil([&] { return Ended(program_pid); }, "the program ended with its run"));
  }
}

}  // namespace
