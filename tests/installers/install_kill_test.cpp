// Installations killed at chosen moments, as a power cut or an operator's kill
// would end them: the next wceload run, the terminal's next start or the next
// AutoSetup run finds the old set of programs or the new one, whole, never
// neither, and a retry installs it. The moment is reached through the
// installer's test pause point (terminal.conf install_pause); the test waits
// for the note it leaves and kills the process that wrote it.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ce/file.h"
#include "ce/install_journal.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/tree_contents.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"
#include "install/box_answerer.h"

namespace {

using ce::test::Exists;
using ce::test::WaitUntil;
using namespace std::chrono_literals;

constexpr char16_t kStartup[] = u"\\Windows\\スタートアップ";
constexpr char16_t kSetupFolder[] = u"\\FlashDisk\\CE\\ARM";
constexpr char kAutoSetup[] = "\\FlashDisk\\CE\\ARM\\AutoSetup.exe";
constexpr char16_t kServicePackApp[] = u"SOFTWARE\\Apps\\ORVIK RK410 ServicePack 2.03";
constexpr char16_t kPatchApp[] = u"SOFTWARE\\Apps\\ORVIK RK410 Patch 007";
constexpr char16_t kInstallErrorText[] = u"インストールでエラーが発生しました。\nリセット後、もう一度行って下さい。|";

// The service pack's files: where they live and what the package brings.
struct PackFile {
  std::u16string path;
  std::string package_content;
};
std::vector<PackFile> ServicePackFiles() {
  std::vector<PackFile> files;
  for (const char* name :
       {"Kestrup.htm", "Contrast.exe", "qvr.dll", "KIRP.exe", "KIRP_MRL.exe", "Kestrup.exe", "QmsSys.dll", "Mirrel.exe",
        "Sweeplet.exe", "KXdecodece.dll", "KXDemo.exe", "KXRead.exe", "KXSet.exe"}) {
    const std::string n = name;
    const std::string base = n.substr(0, n.find('.'));
    const std::string ext = n.substr(n.find('.'));
    std::string content = ext == ".exe" ? "ORVIK program: " + base + "\r\n"
                          : ext == ".dll"
                              ? "ORVIK library: " + base + "\r\n"
                              : "<html><head><title>" + base + "</title></head><body>ORVIK</body></html>\r\n";
    files.push_back(
        {std::u16string(n == "Sweeplet.exe" ? kStartup : u"\\Windows") + u"\\" + ce::Utf8ToUtf16(n), content});
  }
  return files;
}

std::string OldContent(const std::u16string& path) { return "old " + ce::Utf16ToUtf8(path); }

// Every name of a folder that an installation cut short could leave behind.
std::vector<std::u16string> Leftovers(const std::u16string& folder) {
  std::vector<std::u16string> found;
  ce::WIN32_FIND_DATA d;
  ce::HANDLE h = ce::FindFirstFile(folder + u"\\*", &d);
  if (!ce::IsValidHandle(h)) return found;
  do {
    if (d.cFileName.find(u".~") != std::u16string::npos) found.push_back(folder + u"\\" + d.cFileName);
  } while (ce::FindNextFile(h, &d));
  ce::FindClose(h);
  return found;
}

class InstallKillTest : public ::testing::Test {
 protected:
  // A new terminal with the old set of programs and the built packages in
  // AutoSetup's folder.
  void NewTerminal() {
    if (started_) Termsim({"stop", Dir()});
    started_ = false;
    boxes_.reset();
    term_ = std::make_unique<ce::test::TempTerminal>();
    ASSERT_EQ(Termsim({"init", Dir()}), 0);
    ce::Terminal::SetCurrent(term_->Root());
    for (auto f : {u"\\FlashDisk\\CE", kSetupFolder}) ce::CreateDirectory(f);
    ASSERT_TRUE(ce::test::WriteTreeFile(u"\\FlashDisk\\CE\\ARM\\AutoSetup.exe", ce::ProgramImageContent("AutoSetup")));
    for (const auto& f : ServicePackFiles()) ASSERT_TRUE(ce::test::WriteTreeFile(f.path, OldContent(f.path)));
    for (const char* cab : {"ServicePackRK410.CAB", "PatchRK410_007.cab"}) {
      const auto host = ce::HostPathOf(std::u16string(kSetupFolder) + u"\\" + ce::Utf8ToUtf16(cab));
      ASSERT_TRUE(host);
      std::filesystem::copy_file(ce::ProgramDir().parent_path() / "packages" / cab, *host);
    }
    boxes_ = std::make_unique<install::test::BoxAnswerer>();
  }
  void TearDown() override {
    if (started_) Termsim({"stop", Dir()});
  }
  std::string Dir() const { return term_->Root().string(); }
  int Termsim(std::vector<std::string> args) {
    args.insert(args.begin(), "termsim");
    const auto r = ce::test::RunTool(args, {{ce::kTerminalEnv, std::nullopt}});
    if (r.status != 0) ADD_FAILURE() << r;
    return r.status;
  }
  ce::test::ToolResult Run(std::vector<std::string> program) {
    program.insert(program.begin(), {"termsim", "run", Dir()});
    return ce::test::RunTool(program, {{ce::kTerminalEnv, std::nullopt}});
  }
  // Runs `program` until it reaches `moment`, then kills the process that
  // reached it (and waits for `program` to end).
  void KillAt(const std::string& moment, std::vector<std::string> program) {
    term_->SetConf("install_pause", moment);
    const auto note = term_->Root() / "run" / "install-paused";
    std::filesystem::remove(note);
    program.insert(program.begin(), {"termsim", "run", Dir()});
    ce::test::RunningTool run(program, {{ce::kTerminalEnv, std::nullopt}});
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(note); }, "the moment " + moment, 60s))
        << run.ErrSoFar();
    std::string reached;
    int pid = 0;
    std::ifstream(note) >> reached >> pid;
    ASSERT_EQ(reached, moment);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    term_->SetConf("install_pause", "");
    EXPECT_FALSE(run.Wait(60s).timed_out);
  }
  void Start() {
    ASSERT_EQ(Termsim({"start", Dir()}), 0);
    started_ = true;
    // The host has finished the journal before it serves; it has started
    // the start-up programs (a package's cleanup program) once it says so,
    // and they have run once only the host is left.
    const auto log = term_->Root() / "run" / "devicehost.log";
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::ifstream in(log);
          return std::string(std::istreambuf_iterator<char>(in), {}).find("start-up program(s) started") !=
                 std::string::npos;
        },
        "the start-up programs started", 60s));
    ASSERT_TRUE(WaitUntil([&] { return ce::TerminalProcesses(term_->Root()).size() == 1; },
                          "the start-up programs ended", 60s));
  }

  // The old set of programs, whole: nothing of the service pack.
  void ExpectOldSet() {
    for (const auto& f : ServicePackFiles())
      EXPECT_EQ(ce::test::ReadTreeFile(f.path), OldContent(f.path)) << ce::Utf16ToUtf8(f.path);
    EXPECT_FALSE(ce::test::RegistryText(kServicePackApp, u"CabFile")) << "not registered";
    EXPECT_FALSE(ce::test::RegistryText(u"SOFTWARE\\ORVIK\\Service Pack", u"Version"));
    EXPECT_FALSE(Exists(u"\\Temp\\ServicePack"));
    ExpectNoLeftovers();
  }
  // The new set, whole and registered (the cleanup program may have run
  // from the start-up folder already and parked itself).
  void ExpectNewSet() {
    for (const auto& f : ServicePackFiles()) {
      std::u16string path = f.path;
      if (path.starts_with(kStartup) && !Exists(path)) path = u"\\Temp\\ServicePackOld\\Sweeplet.exe";
      EXPECT_EQ(ce::test::ReadTreeFile(path), f.package_content) << ce::Utf16ToUtf8(f.path);
    }
    EXPECT_TRUE(ce::test::RegistryText(kServicePackApp, u"CabFile")) << "registered";
    EXPECT_EQ(ce::test::RegistryText(u"SOFTWARE\\ORVIK\\Service Pack", u"Version"), u"2.03");
    ExpectNoLeftovers();
  }
  void ExpectNoLeftovers() {
    for (auto folder : {u"\\Windows", kStartup, u"\\Temp"})
      for (const auto& name : Leftovers(folder)) ADD_FAILURE() << "left behind: " << ce::Utf16ToUtf8(name);
    EXPECT_FALSE(Exists(ce::kInstallWorkFolder)) << "the journal is finished";
  }

  std::unique_ptr<ce::test::TempTerminal> term_;
  std::unique_ptr<install::test::BoxAnswerer> boxes_;
  bool started_ = false;
};

TEST_F(InstallKillTest, WceloadKilledAtAnyMomentLeavesTheOldSetOrTheNewOneWhole) {
  struct Case {
    const char* moment;
    bool new_set;      // what the installation is once finished
    bool reset_asked;  // the service pack resets the terminal itself (no AutoSetup around it)
  };
  const Case cases[] = {
      {"extracted", false, false},    // the setup library taken from the CAB, before Install_Init
      {"backed-up", false, false},    // inside Install_Init, the old programs moved aside
      {"file-placed", false, false},  // between the files the CAB places
      {"registered", false, false},   // registered, before Install_Exit
      {"placing", false, false},      // inside Install_Exit, the first new program in place
      {"committed", true, false},     // complete, before the installer cleaned up
      {"committed", true, true},      // complete, Install_Exit about to reset the terminal
  };
  const std::string cab = "\\FlashDisk\\CE\\ARM\\ServicePackRK410.CAB";
  for (const auto& c : cases) {
    for (bool by_start : {false, true}) {
      SCOPED_TRACE(std::string(c.moment) + (c.reset_asked ? ", reset asked" : "") +
                   (by_start ? ", finished by the terminal's start" : ", finished by the next wceload"));
      NewTerminal();
      if (!c.reset_asked) ce::test::SetRegistryDword(u"SOFTWARE\\ORVIK\\Service Pack", u"Reset", 0);
      KillAt(c.moment, {"wceload", cab});
      if (by_start) {
        Start();
      } else {
        EXPECT_EQ(Run({"wceload"}).code, 0u);
      }
      if (c.new_set) {
        ExpectNewSet();
        continue;
      }
      ExpectOldSet();
      // And the installation is tried again for real.
      if (started_) Termsim({"stop", Dir()});
      started_ = false;
      ce::test::SetRegistryDword(u"SOFTWARE\\ORVIK\\Service Pack", u"Reset", 0);
      const auto again = Run({"wceload", cab});
      EXPECT_EQ(again.code, 0u) << again;
      ExpectNewSet();
    }
  }
}

TEST_F(InstallKillTest, RemovalKilledLeavesThePackageWholeAndRegistered) {
  // The patch places its files itself (the service pack's setup library
  // places the service pack's).
  const std::string cab = "\\FlashDisk\\CE\\ARM\\PatchRK410_007.cab";
  const std::string app = "ORVIK RK410 Patch 007";
  const std::string patched = "ORVIK program: KXRead\r\n";
  for (bool by_start : {false, true}) {
    SCOPED_TRACE(by_start ? "finished by the terminal's start" : "finished by the next wceload");
    NewTerminal();
    ASSERT_EQ(Run({"wceload", cab}).code, 0u);
    ASSERT_EQ(ce::test::ReadTreeFile(u"\\Windows\\KXRead.exe"), patched);
    KillAt("removing", {"wceload", "/remove", app});  // its first file deleted
    if (by_start) {
      Start();
      Termsim({"stop", Dir()});
      started_ = false;
    } else {
      EXPECT_EQ(Run({"wceload"}).code, 0u);
    }
    EXPECT_EQ(ce::test::ReadTreeFile(u"\\Windows\\KXRead.exe"), patched);
    EXPECT_TRUE(ce::test::RegistryText(kPatchApp, u"CabFile")) << "still registered";
    ExpectNoLeftovers();
    // And the removal, run again to its end, removes it.
    const auto removed = Run({"wceload", "/remove", app});
    EXPECT_EQ(removed.code, 0u) << removed;
    EXPECT_FALSE(ce::test::RegistryText(kPatchApp, u"CabFile")) << "no longer registered";
    EXPECT_FALSE(Exists(u"\\Windows\\KXRead.exe"));
    ExpectNoLeftovers();
  }
}

TEST_F(InstallKillTest, AutoSetupCutShortIsFinishedAndTriedAgainByItsNextRun) {
  struct Case {
    const char* what;
    const char* moment;
    bool by_start;            // the terminal starts before AutoSetup runs again
    bool service_pack_whole;  // once the cut-short installation is finished
  };
  const Case cases[] = {
      {"wceload killed inside the service pack's Install_Init", "backed-up", false, false},
      {"wceload killed inside Install_Exit, then the terminal starts", "placing", true, false},
      {"AutoSetup killed between the service pack and the patch", "after-wceload", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewTerminal();
    KillAt(c.moment, {kAutoSetup});
    if (c.by_start) Start();
    if (c.service_pack_whole) {
      ExpectNewSet();
    } else if (c.by_start) {
      ExpectOldSet();
    }
    EXPECT_FALSE(ce::test::RegistryText(kPatchApp, u"CabFile")) << "the patch comes after";
    if (std::string(c.moment) != "after-wceload") {
      ASSERT_FALSE(boxes_->Seen().empty());
      EXPECT_EQ(boxes_->Seen().back().text, kInstallErrorText);
    }
    // The next run installs what is missing, whole.
    if (started_) Termsim({"stop", Dir()});
    started_ = false;
    boxes_->Clear();
    EXPECT_EQ(Run({kAutoSetup}).code, 1u);
    ExpectNewSet();
    EXPECT_TRUE(ce::test::RegistryText(kPatchApp, u"CabFile"));
    EXPECT_EQ(ce::test::ReadTreeFile(u"\\Windows\\KXRead.exe"), "ORVIK program: KXRead\r\n");
  }
}

}  // namespace
