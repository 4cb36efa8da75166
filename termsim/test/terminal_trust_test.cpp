// A terminal that refuses what it cannot trust, and programs that do not
// outlive the command that runs them: damaged stores stop `termsim start` and
// every program before anything is written to them, `status` and `stop` say
// when they cannot tell, `start` finds the host that runs whatever became of
// its files, a terminal is its owner's alone, `init` wants an empty folder or
// a terminal, and `termsim run` takes its program with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ce/process.h"
#include "ce/terminal_processes.h"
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

// Every entry under a folder with its mode and content, to see that nothing changed.
std::string Snapshot(const fs::path& top) {
  std::string all;
  std::error_code ec;
  if (!fs::is_directory(top, ec)) return Read(top) + " " + std::to_string(Mode(top));
  for (const auto& e : fs::recursive_directory_iterator(top, ec)) {
    all += fs::relative(e.path(), top).string() + " " + std::to_string(Mode(e.path())) + " " +
           (e.is_regular_file() ? Read(e.path()) : "") + "\n";
  }
  return all + std::to_string(Mode(top));
}

// Init makes a terminal where there is none yet (a folder missing or empty)
// and completes one made before (also one whose making stopped part way);
// any other folder, or a file, is refused with nothing changed in it.
TEST_F(TerminalTrustTest, InitMakesATerminalOnlyInAnEmptyFolderOrATerminal) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool taken;
  };
  const Case cases[] = {
      {"a folder not there yet", [](const fs::path&) {}, true},
      {"an empty folder", [](const fs::path& p) { fs::create_directory(p); }, true},
      {"a terminal made before, with a file of its owner's beside",
       [](const fs::path& p) {
         ASSERT_EQ(RunTool({"termsim", "init", p.string()}).status, 0);
         Write(p / "scene.pgm", "the owner's");
       },
       true},
      {"a terminal whose making stopped after its first folder",
       [](const fs::path& p) { fs::create_directories(p / "fs"); }, true},
      {"a folder of other things",
       [](const fs::path& p) {
         fs::create_directories(p / "src");
         Write(p / "notes.txt", "mine");
         fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
       },
       false},
      {"a terminal's first folder beside other things",
       [](const fs::path& p) {
         fs::create_directories(p / "fs");
         Write(p / "notes.txt", "mine");
       },
       false},
      {"a file", [](const fs::path& p) { Write(p, "not a folder"); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = terminal_.Root() / ("case" + std::to_string(n++));
    c.make(folder);
    const std::string before = Snapshot(folder);
    const ToolResult r = Termsim({"init", folder.string()});
    if (c.taken) {
      EXPECT_EQ(r.status, 0) << r;
      EXPECT_TRUE(fs::is_directory(folder / "run") && fs::is_regular_file(folder / "registry.db"));
      EXPECT_EQ(Mode(folder), 0700u);
    } else {
      EXPECT_EQ(r.status, 1) << r;
      EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r;
      EXPECT_EQ(Snapshot(folder), before);
    }
  }
}

// Whatever became of its files in run/, `start` finds the device host that
// runs, and starts one when none does: a host whose lock file, or every file,
// was taken away is found by its process (and `stop` ends it), and what a
// crashed host left does not stand in the way.
TEST_F(TerminalTrustTest, StartFindsTheHostThatRunsAndStartsOneWhenNoneDoes) {
  struct Case {
    const char* what;
    std::vector<const char*> removed;
    bool crashed;
  };
  const Case cases[] = {
      {"its lock file removed", {"devicehost.lock"}, false},
      {"its pid file removed", {"devicehost.pid"}, false},
      {"every file of it removed", {"devicehost.lock", "devices.sock", "devicehost.pid"}, false},
      {"crashed", {}, true},
  };
  const auto hosts = [&] {
    std::vector<pid_t> found;
    for (pid_t pid : ce::TerminalProcesses(terminal_.Root())) {
      std::error_code ec;
      if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == "devicehost")
        found.push_back(pid);
    }
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Termsim({"start", Dir()}).status, 0) << last_;
    const auto first = hosts();
    ASSERT_EQ(first.size(), 1u);
    for (const char* name : c.removed) fs::remove(terminal_.Root() / "run" / name);
    if (c.crashed) {
      ::kill(first[0], SIGKILL);
      ASSERT_TRUE(ce::test::WaitUntil([&] { return Ended(first[0]); }, "the host has gone"));
    }

    if (!c.crashed) {
      // A host started by hand does not take the running one's place either.
      const ToolResult second = RunTool({"devicehost"}, ce::test::InTerminal(terminal_.Root()));
      EXPECT_EQ(second.status, 1) << second;
      EXPECT_NE(second.err.find("another device host runs"), std::string::npos) << second;
    }
    EXPECT_EQ(Termsim({"start", Dir()}).status, 0) << last_;
    if (c.crashed) {
      EXPECT_NE(last_.out.find("device host started"), std::string::npos) << last_;
      EXPECT_EQ(hosts().size(), 1u);
    } else {
      EXPECT_NE(last_.out.find("runs already (pid " + std::to_string(first[0]) + ")"), std::string::npos) << last_;
      EXPECT_EQ(hosts(), first) << "no second host";
      EXPECT_NE(Termsim({"status", Dir()}).out.find("running (pid " + std::to_string(first[0]) + ")"),
                std::string::npos)
          << last_;
    }
    EXPECT_EQ(Termsim({"stop", Dir()}).status, 0) << last_;
    EXPECT_TRUE(hosts().empty());
    EXPECT_NE(Termsim({"status", Dir()}).out.find("not running"), std::string::npos) << last_;
  }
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
    const auto programs = ce::TerminalProcesses(terminal_.Root());
    ASSERT_EQ(programs.size(), 1u);
    const int program_pid = programs[0];
    holder.Signal(SIGKILL);
    holder.Wait();
    EXPECT_TRUE(ce::test::WaitUntil([&] { return Ended(program_pid); }, "the program ended with its run"));
  }
}

}  // namespace
