// The backup tool copying one started terminal to another over the infrared
// medium, all as processes and as an operator does it: Mirrel on both
// terminals through `termsim run`, its windows through `termsim click`,
// `answer` and `screen`, KIRP_MRL as the program it starts, the receiving
// terminal reset through its device host.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "backup_test_support.h"
#include "ce/clock.h"
#include "ce/file.h"
#include "ce/object_store.h"
#include "ce/object_store_text.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"

namespace {

using namespace std::chrono_literals;
using ce::test::RunningTool;
using ce::test::RunTool;
using ce::test::ToolResult;
using ce::test::WaitUntil;

const std::u16string kStartup = u"\\Windows\\スタートアップ";
constexpr const char* kTransferDialog = "KIRP_MRL for Windows CE .NET";

// A terminal made and started with the terminal tool, stopped at the end.
class StartedTerminal {
 public:
  StartedTerminal() {
    EXPECT_EQ(Termsim({"init"}).status, 0);
    // A transfer that lost its peer gives up soon, not after a minute.
    EXPECT_EQ(Termsim({"reg", "set", "HKCU\\Software\\ORVIK\\KIRP", "CONWAIT", "REG_DWORD", "10"}).status, 0);
    const ToolResult started = Termsim({"start"});
    EXPECT_EQ(started.status, 0) << started;
  }
  ~StartedTerminal() { Termsim({"stop"}); }

  std::string Dir() const { return temp_.Root().string(); }
  void Use() const { ce::Terminal::SetCurrent(temp_.Root()); }
  std::filesystem::path Files() const { return temp_.Files(); }
  const std::filesystem::path& Root() const { return temp_.Root(); }

  // termsim VERB DIR ARGS...
  ToolResult Termsim(std::vector<std::string> args) const {
    args.insert(args.begin() + 1, Dir());
    args.insert(args.begin(), "termsim");
    return RunTool(args);
  }
  // Mirrel with a command line, left running.
  std::unique_ptr<RunningTool> Mirrel(const std::string& line) const {
    std::vector<std::string> argv{"termsim", "run", Dir(), "Mirrel"};
    if (!line.empty()) argv.push_back(line);
    return std::make_unique<RunningTool>(argv);
  }
  std::string Screen() const { return Termsim({"screen"}).out; }
  // The screen at the end of the wait and the last transfer's status log
  // are told when the text never came.
  ::testing::AssertionResult Shows(const std::string& text, std::chrono::milliseconds limit = 60s) const {
    std::string last;
    auto shown = WaitUntil(
        [&] {
          last = Screen();
          return last.find(text) != std::string::npos;
        },
        Dir() + " shows " + text, limit);
    if (!shown) {
      std::ifstream log(Files() / "Windows" / "KIRP_MRL.LOG", std::ios::binary);
      shown << "; the screen:\n" << last << "KIRP_MRL.LOG:\n" << std::string(std::istreambuf_iterator<char>(log), {});
    }
    return shown;
  }
  std::string Databases() const { return Termsim({"db", "dump"}).out; }

 private:
  ce::test::TempTerminal temp_;
};

void Put(std::u16string_view path, const std::string& content, std::uint64_t time, ce::DWORD attributes) {
  {
    ce::UniqueHandle f(ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0));
    ASSERT_TRUE(f) << ce::Utf16ToUtf8(path);
    ce::DWORD written = 0;
    ASSERT_TRUE(ce::WriteFile(f.get(), content.data(), static_cast<ce::DWORD>(content.size()), &written));
    const ce::FILETIME ft = ce::MakeFileTime(time);
    ASSERT_TRUE(ce::SetFileTime(f.get(), nullptr, nullptr, &ft));
  }
  ASSERT_TRUE(ce::SetFileAttributes(path, attributes));
}

std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed + i / 251) & 0xFF);
  return s;
}

// Every entry of the current terminal's tree: path -> attributes, size,
// last-write time and content (files), for comparing two terminals.
struct Entry {
  ce::DWORD attributes;
  std::uint64_t time;
  std::string content;
  bool operator==(const Entry&) const = default;
};
void Walk(const std::u16string& folder, std::map<std::string, Entry>* out) {
  ce::WIN32_FIND_DATA d{};
  const ce::HANDLE find = ce::FindFirstFile(folder + u"\\*.*", &d);
  if (!ce::IsValidHandle(find)) return;
  do {
    const std::u16string path = folder + u"\\" + d.cFileName;
    Entry e{d.dwFileAttributes, 0, ""};
    if (d.dwFileAttributes & ce::FILE_ATTRIBUTE_DIRECTORY) {
      Walk(path, out);
    } else {
      e.time = ce::FileTimeValue(d.ftLastWriteTime);
      const auto bytes = mirrel::test::ReadFileBytes(path);
      e.content.assign(bytes.begin(), bytes.end());
    }
    (*out)[ce::Utf16ToUtf8(path)] = e;
  } while (ce::FindNextFile(find, &d));
  ce::FindClose(find);
}

bool Exists(std::u16string_view path) { return ce::GetFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES; }

// Everything of the registry but the values the dump always leaves out.
std::vector<std::string> Registry(ce::HKEY root) {
  auto lines = mirrel::test::RegistryLines(root);
  std::erase_if(lines, [](const std::string& l) {
    return l.find("Platform\tBuild\t") != std::string::npos || l.find("\tCalibrationData\t") != std::string::npos;
  });
  return lines;
}

std::vector<ce::HKEY> Roots() { return {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}; }

const std::string kDatabases = mirrel::test::SampleDatabases();

class MirrelPairTest : public ::testing::Test {
 protected:
  // A's files, registry, databases and start-up file (put there after A
  // started, so that it runs first on B).
  void FillSender(std::size_t flash_size = 50000) {
    a_.Use();
    // Times that travel exactly: even seconds (file dates go as DOS dates).
    auto at = [](std::int64_t unix_seconds) { return ce::FileTimeValue(ce::FileTimeFromUnix(unix_seconds, 0)); };
    const std::uint64_t t2005 = at(1120730948);  // 2005-07-07 10:09:08
    for (const char16_t* f : {u"\\My Documents\\ソフト", u"\\Temp\\Tree", u"\\Temp\\Tree\\Deep", u"\\FlashDisk\\Data"})
      ASSERT_TRUE(ce::CreateDirectory(f)) << ce::Utf16ToUtf8(f);
    Put(u"\\My Documents\\note 1.txt", "a note with a blank in its name", t2005, ce::FILE_ATTRIBUTE_ARCHIVE);
    Put(u"\\My Documents\\ソフト\\表データ.txt", "second bytes of 0x5C", at(1120730950), ce::FILE_ATTRIBUTE_HIDDEN);
    Put(u"\\Temp\\Tree\\readonly.txt", "read-only", at(1204321000),
        ce::FILE_ATTRIBUTE_READONLY | ce::FILE_ATTRIBUTE_SYSTEM);
    Put(u"\\Temp\\Tree\\Deep\\bin.dat", Pattern(20000, 1), at(1009843200), ce::FILE_ATTRIBUTE_ARCHIVE);
    Put(u"\\Temp\\empty.txt", "", t2005, ce::FILE_ATTRIBUTE_ARCHIVE);
    Put(u"\\FlashDisk\\Data\\flash.bin", Pattern(flash_size, 2), t2005, ce::FILE_ATTRIBUTE_ARCHIVE);
    Put(u"\\FlashDisk\\Calibrate.dat", "this terminal's own", t2005, ce::FILE_ATTRIBUTE_ARCHIVE);
    Put(kStartup + u"\\hello.exe", ce::ProgramImageContent("startupprobe"), t2005, ce::FILE_ATTRIBUTE_ARCHIVE);

    using mirrel::test::Text16;
    auto set = [](ce::HKEY root, std::u16string_view path, std::u16string_view name, ce::DWORD type,
                  std::vector<std::uint8_t> data) {
      ce::HKEY key = nullptr;
      ASSERT_EQ(ce::RegCreateKeyEx(root, path, 0, &key, nullptr), 0);
      ASSERT_EQ(ce::RegSetValueEx(key, name, type, data.data(), static_cast<ce::DWORD>(data.size())), 0);
      ce::RegCloseKey(key);
    };
    const std::u16string types = u"Software\\Copy\\Types";
    set(HKEY_CURRENT_USER, types, u"None", ce::REG_NONE, {});
    set(HKEY_CURRENT_USER, types, u"Sz", ce::REG_SZ, Text16(u"コピー"));
    set(HKEY_CURRENT_USER, types, u"Expand", ce::REG_EXPAND_SZ, Text16(u"%WINDIR%"));
    set(HKEY_CURRENT_USER, types, u"Binary", ce::REG_BINARY, {0, 0x5C, 0xFF});
    set(HKEY_CURRENT_USER, types, u"Dword", ce::REG_DWORD, {1, 2, 3, 4});
    set(HKEY_CURRENT_USER, types, u"BigEndian", 5, {0, 0, 0, 9});
    set(HKEY_CURRENT_USER, types, u"Link", 6, Text16(u"\\Target"));
    set(HKEY_CURRENT_USER, types, u"Multi", ce::REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
    set(HKEY_CURRENT_USER, types, u"Empty", ce::REG_BINARY, {});
    set(HKEY_LOCAL_MACHINE, u"Software\\Copy\\Deep\\Deeper", u"Level", ce::REG_DWORD, {3, 0, 0, 0});
    set(HKEY_LOCAL_MACHINE, u"Platform", u"Build", ce::REG_SZ, Text16(u"A's build"));
    set(HKEY_CLASSES_ROOT, u".cpy", u"", ce::REG_SZ, Text16(u"copyfile"));
    set(HKEY_USERS, u"Default\\Copy", u"X", ce::REG_DWORD, {5, 0, 0, 0});
    set(HKEY_CURRENT_USER, u"ControlPanel\\Owner", u"Name", ce::REG_SZ, Text16(u"Owner of A"));

    std::ofstream(work_.Root() / "databases.txt") << kDatabases;
    ASSERT_EQ(a_.Termsim({"db", "load", (work_.Root() / "databases.txt").string()}).status, 0);
  }
  void GiveReceiverItsOwn() {
    b_.Use();
    ce::HKEY key = nullptr;
    ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Platform", 0, &key, nullptr), 0);
    const auto build = mirrel::test::Text16(u"B's build");
    ASSERT_EQ(ce::RegSetValueEx(key, u"Build", ce::REG_SZ, build.data(), static_cast<ce::DWORD>(build.size())), 0);
    ce::RegCloseKey(key);
    std::ofstream(work_.Root() / "own.txt") << "database \"Own\" type 1\nrecord\nI2 0x0001 1\n";
    ASSERT_EQ(b_.Termsim({"db", "load", (work_.Root() / "own.txt").string()}).status, 0);
  }
  void ExpectNothingOfAOnB(const std::string& b_databases) {
    b_.Use();
    ce::HKEY key = nullptr;
    EXPECT_NE(ce::RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Copy", 0, &key), 0) << "no key of A";
    EXPECT_EQ(b_.Databases(), b_databases) << "B's databases as they were";
    EXPECT_FALSE(Exists(kStartup + u"\\hello.exe")) << "no start-up file of A put in place";
    ExpectNoTemporaryFolders();
  }
  void ExpectNoTemporaryFolders() {
    a_.Use();
    EXPECT_FALSE(Exists(u"\\Windows\\$MirrelTmp"));
    b_.Use();
    EXPECT_FALSE(Exists(u"\\Windows\\$MirrelTmp"));
  }
  // B receiving, A sending its whole terminal, and A's flash disk's file of
  // 64 MiB on its way (in the receiving KIRP_MRL's working file, which takes
  // the file's place once whole). With `hold`, the receiving KIRP_MRL is held
  // still (SIGSTOP), so that the sender waits for the medium while the test
  // acts. The receiving KIRP_MRL's pid, to let it go again.
  pid_t StartACopyUnderWay(std::unique_ptr<RunningTool>* receiving, std::unique_ptr<RunningTool>* sending,
                           std::string* b_databases, bool hold) {
    FillSender(64 << 20);
    GiveReceiverItsOwn();
    *b_databases = b_.Databases();
    *receiving = b_.Mirrel("r");
    *sending = a_.Mirrel("srfad");
    pid_t transfer = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
          bool receiving_file = false;
          std::error_code ec;
          for (const auto& entry : std::filesystem::directory_iterator(b_.Files() / "FlashDisk" / "Data", ec))
            receiving_file = receiving_file || entry.path().filename().string().rfind("WB", 0) == 0;
          if (!receiving_file) return false;
          for (pid_t pid : ce::TerminalProcesses(b_.Root())) {
            if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == "KIRP_MRL")
              transfer = pid;
          }
          return transfer > 0 && (!hold || ::kill(transfer, SIGSTOP) == 0);
        },
        "B's KIRP_MRL receives the flash disk's file", 60s));
    return transfer;
  }

  ce::test::TempIrdaSpace space_;  // before the terminals: their processes take it over
  ce::test::TempTerminal work_;
  StartedTerminal a_;
  StartedTerminal b_;
};

TEST_F(MirrelPairTest, ACommandLineCopyCarriesFilesRegistryDatabasesAndStartupFiles) {
  FillSender();
  GiveReceiverItsOwn();
  auto receiving = b_.Mirrel("r");
  auto sending = a_.Mirrel("srfad");
  const ToolResult sent = sending->Wait(3min);
  const ToolResult received = receiving->Wait(3min);
  EXPECT_EQ(sent.status, 0) << sent;
  EXPECT_EQ(received.status, 30) << received << "(received, registry keys restored, no restart)";

  // Files: everything of A's RAM and flash disks is on B as it is on A, but
  // the flash disk's calibration file and each side's own status log.
  std::map<std::string, Entry> on_a, on_b;
  a_.Use();
  Walk(u"", &on_a);
  b_.Use();
  Walk(u"", &on_b);
  for (const char* own : {"\\FlashDisk\\Calibrate.dat", "\\Windows\\KIRP_MRL.LOG"}) on_a.erase(own);
  EXPECT_NE(on_a.count("\\My Documents\\ソフト\\表データ.txt"), 0u);
  for (const auto& [path, entry] : on_a) {
    SCOPED_TRACE(path);
    ASSERT_EQ(on_b.count(path), 1u) << "missing on B";
    EXPECT_EQ(on_b[path].attributes, entry.attributes);
    EXPECT_EQ(on_b[path].content, entry.content);
    // Dates travel as DOS dates: to the even second below.
    if (!(entry.attributes & ce::FILE_ATTRIBUTE_DIRECTORY)) {
      EXPECT_LE(on_b[path].time, entry.time);
      EXPECT_LT(entry.time - on_b[path].time, 20000000u);
    }
  }
  EXPECT_EQ(on_b.count("\\FlashDisk\\Calibrate.dat"), 0u);
  EXPECT_EQ(on_b["\\Windows\\スタートアップ\\hello.exe"].content, ce::ProgramImageContent("startupprobe"));

  // The registry, but what the dump always leaves out, which B keeps as its own.
  std::vector<std::vector<std::string>> registry_a;
  a_.Use();
  for (ce::HKEY root : Roots()) registry_a.push_back(Registry(root));
  b_.Use();
  for (std::size_t r = 0; r < 4; ++r) EXPECT_TRUE(mirrel::test::SameLines(Registry(Roots()[r]), registry_a[r])) << r;
  const auto b_lines = mirrel::test::RegistryLines(HKEY_LOCAL_MACHINE);
  EXPECT_NE(std::find_if(b_lines.begin(), b_lines.end(),
                         [](const std::string& l) { return l.rfind("VALUE Platform\tBuild\t1\t42002700", 0) == 0; }),
            b_lines.end())
      << "B's own build";

  // The databases record by record; B's own database of another name stays.
  EXPECT_EQ(a_.Databases(), kDatabases);
  EXPECT_EQ(b_.Databases(), "database \"Own\" type 0x00000001\nrecord\nI2 0x0001 1\n" + kDatabases);
  ExpectNoTemporaryFolders();
  EXPECT_NE(b_.Termsim({"status"}).out.find("soft resets: 0"), std::string::npos) << "no restart from a command line";
}

TEST_F(MirrelPairTest, InDialogModeTheRestartQuestionAnsweredYesResetsTheReceiver) {
  FillSender();
  // B waits while the operator goes through A's dialogs and A makes its
  // dumps: the connect wait a terminal has out of the box, not the short one
  // of the other runs (on a busy machine B gave up before A's transfer began).
  for (const StartedTerminal* t : {&a_, &b_})
    ASSERT_EQ(t->Termsim({"reg", "set", "HKCU\\Software\\ORVIK\\KIRP", "CONWAIT", "REG_DWORD", "60"}).status, 0);
  auto receiving = b_.Mirrel("");
  ASSERT_TRUE(b_.Shows("\"Mirrel\" class Mirrel"));
  ASSERT_EQ(b_.Termsim({"click", "Mirrel", "4003"}).status, 0);
  ASSERT_TRUE(b_.Shows("\"受信設定\""));
  ASSERT_EQ(b_.Termsim({"click", "受信設定", "3"}).status, 0);

  auto sending = a_.Mirrel("");
  ASSERT_TRUE(a_.Shows("\"Mirrel\" class Mirrel"));
  ASSERT_EQ(a_.Termsim({"click", "Mirrel", "4001"}).status, 0);
  ASSERT_TRUE(a_.Shows("\"送信設定\""));
  ASSERT_EQ(a_.Termsim({"click", "送信設定", "3"}).status, 0);

  // The whole backup runs before these show: as long as the runs from a
  // command line may take.
  ASSERT_TRUE(a_.Shows("\"終了しました\"", 3min));
  ASSERT_EQ(a_.Termsim({"answer", "OK"}).status, 0);
  ASSERT_TRUE(b_.Shows("\"終了しました\"", 3min));
  ASSERT_EQ(b_.Termsim({"answer", "OK"}).status, 0);
  ASSERT_TRUE(b_.Shows("\"再起動しますか？\""));
  ASSERT_EQ(b_.Termsim({"answer", "Yes"}).status, 0);
  EXPECT_TRUE(WaitUntil([&] { return b_.Termsim({"status"}).out.find("soft resets: 1") != std::string::npos; },
                        "B resets", 60s));
  EXPECT_TRUE(WaitUntil(
      [&] {
        std::ifstream runs(b_.Files() / "Temp" / "startup-runs.txt");
        return std::string(std::istreambuf_iterator<char>(runs), {}).find("ran") != std::string::npos;
      },
      "A's start-up program runs on B after the restart", 60s));
  receiving->Wait(1min);  // ended by the reset

  ASSERT_EQ(a_.Termsim({"click", "Mirrel", "close"}).status, 0);
  EXPECT_EQ(sending->Wait(1min).status, 0) << "dialog mode ends with 0";
  EXPECT_NE(a_.Termsim({"status"}).out.find("soft resets: 0"), std::string::npos);
  b_.Use();
  ce::HKEY key = nullptr;
  EXPECT_EQ(ce::RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Copy\\Types", 0, &key), 0);
  ce::RegCloseKey(key);
  ExpectNoTemporaryFolders();
}

TEST_F(MirrelPairTest, WhenTheSenderGoesOutOfRangeBothFailAndNothingIsRestored) {
  std::unique_ptr<RunningTool> receiving, sending;
  std::string b_databases;
  ASSERT_GT(StartACopyUnderWay(&receiving, &sending, &b_databases, false), 0);
  ASSERT_EQ(a_.Termsim({"range", "out"}).status, 0);
  const ToolResult sent = sending->Wait(3min);
  const ToolResult received = receiving->Wait(3min);
  EXPECT_EQ(sent.status, 28) << sent;
  EXPECT_EQ(received.status, 29) << received;
  ASSERT_EQ(a_.Termsim({"range", "in"}).status, 0);
  ExpectNothingOfAOnB(b_databases);
  b_.Use();
  EXPECT_FALSE(Exists(u"\\FlashDisk\\Data\\flash.bin")) << "the file cut short is not kept";
}

TEST_F(MirrelPairTest, ACancelInTheTransferEndsBothRunsAndNothingIsRestored) {
  std::unique_ptr<RunningTool> receiving, sending;
  std::string b_databases;
  const pid_t held = StartACopyUnderWay(&receiving, &sending, &b_databases, true);
  ASSERT_GT(held, 0);
  const ToolResult cancel = a_.Termsim({"click", kTransferDialog, "2"});
  ::kill(held, SIGCONT);
  ASSERT_EQ(cancel.status, 0) << cancel;
  const ToolResult sent = sending->Wait(3min);
  const ToolResult received = receiving->Wait(3min);
  EXPECT_EQ(sent.status, 27) << sent << "(cancelled)";
  // The receiving KIRP_MRL ends as stopped when the sender's end indication
  // reached it, else with the link lost: 27 or 29, nothing restored either way.
  EXPECT_TRUE(received.status == 27 || received.status == 29) << received;
  ExpectNothingOfAOnB(b_databases);
}

}  // namespace
