/*
 * Prepares two terminals, runs the backup tool between them and looks at what arrived.
 * StartedTerminal runs the terminal tool on its own directory, while the file and registry calls
 * act on the one terminal this process has made current, so the test steps that need them call
 * Use() on A or B first. A copy is set up in a fixed order: fill A, give B its own data, note B's
 * databases, start the receiver, then the sender. Transfers run in other processes, so their
 * progress is learnt by polling.
 */
#include "backup_pair.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "backup_test_support.h"
#include "ce/clock.h"
#include "ce/file.h"
#include "ce/irda_medium.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"

namespace e2e {

namespace {

using ce::test::RunningTool;
using ce::test::RunTool;
using ce::test::ToolResult;
using ce::test::WaitUntil;

const std::u16string kStartup = u"\\Windows\\スタートアップ";

}  // namespace

StartedTerminal::StartedTerminal() {
  EXPECT_EQ(Termsim({"init"}).status, 0);
  // A transfer that lost its peer gives up soon, not after a minute.
  EXPECT_EQ(Termsim({"reg", "set", "HKCU\\Software\\ORVIK\\KIRP", "CONWAIT", "REG_DWORD", "10"}).status, 0);
  const ToolResult started = Termsim({"start"});
  EXPECT_EQ(started.status, 0) << started;
}

// The body runs before temp_ is destroyed, so the terminal is stopped while its directory is still
// there.
StartedTerminal::~StartedTerminal() { Termsim({"stop"}); }

void StartedTerminal::Use() const { ce::Terminal::SetCurrent(temp_.Root()); }

ToolResult StartedTerminal::Termsim(std::vector<std::string> args) const {
  // The directory goes behind the verb: {db, dump} becomes termsim db DIR dump. At least the verb
  // must be given, or begin() + 1 lies past the end.
  args.insert(args.begin() + 1, Dir());
  args.insert(args.begin(), "termsim");
  return RunTool(args);
}

std::unique_ptr<RunningTool> StartedTerminal::Mirrel(const std::string& line) const {
  std::vector<std::string> argv{"termsim", "run", Dir(), "Mirrel"};
  if (!line.empty()) argv.push_back(line);
  return std::make_unique<RunningTool>(argv);
}

std::string StartedTerminal::Screen() const { return Termsim({"screen"}).out; }

::testing::AssertionResult StartedTerminal::Shows(const std::string& text, std::chrono::milliseconds limit) const {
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

std::string StartedTerminal::Databases() const { return Termsim({"db", "dump"}).out; }

bool StartedTerminal::ListensOnInfrared() const { return ce::irda::ServiceListening(Root()); }

pid_t StartedTerminal::TransferProcess() const {
  std::error_code ec;
  for (pid_t pid : ce::TerminalProcesses(Root())) {
    // A process may end between the listing and this look; the error then gives an empty path,
    // which matches nothing, and the loop goes on instead of throwing.
    if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == "KIRP_MRL") return pid;
  }
  return 0;
}

// The order matters: the time is set after the content, since writing would move it, and the
// attributes last, with the handle closed, since a read-only file could no longer be opened for
// writing. A failed assertion leaves Put only, not its caller.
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

// As 131 is odd, i * 131 alone would run through all 256 byte values and then repeat. The i / 251
// term shifts later stretches: with seed 1, byte 0 is 1, byte 1 is 132 and byte 256 is 2 rather
// than 1, so a lost block of 256 shows.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed + i / 251) & 0xFF);
  return s;
}

bool Exists(std::u16string_view path) { return ce::GetFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES; }

std::string BackupPairTest::Databases() { return mirrel::test::SampleDatabases(); }

void BackupPairTest::FillSender(std::size_t flash_size, const std::string& databases) {
  a_.Use();
  // Times that travel exactly: even seconds (file dates go as DOS dates).
  auto at = [](std::int64_t unix_seconds) { return ce::FileTimeValue(ce::FileTimeFromUnix(unix_seconds, 0)); };
  const std::uint64_t t2005 = at(1120730948);  // 2005-07-07 10:09:08
  for (const char16_t* f : {u"\\My Documents\\ソフト", u"\\Temp\\Tree", u"\\Temp\\Tree\\Deep", u"\\FlashDisk\\Data"})
    ASSERT_TRUE(ce::CreateDirectory(f)) << ce::Utf16ToUtf8(f);
  Put(u"\\My Documents\\note 1.txt", "a note with a blank in its name", t2005, ce::FILE_ATTRIBUTE_ARCHIVE);
  // In Shift-JIS the second byte of both ソ and 表 is 0x5C, the backslash, so code that splits paths
  // byte by byte would cut these names.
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
  // Among the values below, Multi is five UTF-16 units, a, null, b, null, null: two strings and
  // the closing null. Empty has a type but no data.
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

  LoadDatabases(a_, databases);
}

void BackupPairTest::LoadDatabases(const StartedTerminal& t, const std::string& text) {
  const auto file = work_.Root() / "databases.txt";
  // The stream is a temporary, closed at the end of this statement, so the text is written out
  // before the tool reads it. Truncating lets A and B use the file in turn.
  std::ofstream(file, std::ios::trunc) << text;
  const ToolResult loaded = t.Termsim({"db", "load", file.string()});
  ASSERT_EQ(loaded.status, 0) << loaded;
}

void BackupPairTest::GiveReceiverItsOwn() {
  b_.Use();
  ce::HKEY key = nullptr;
  // FillSender gives A the same value with other text, so what B holds after a copy tells whether
  // its own was kept.
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Platform", 0, &key, nullptr), 0);
  const auto build = mirrel::test::Text16(u"B's build");
  ASSERT_EQ(ce::RegSetValueEx(key, u"Build", ce::REG_SZ, build.data(), static_cast<ce::DWORD>(build.size())), 0);
  ce::RegCloseKey(key);
  LoadDatabases(b_, "database \"Own\" type 1\nrecord\nI2 0x0001 1\n");
}

void BackupPairTest::ExpectNothingOfAOnB(const std::string& b_databases) {
  b_.Use();
  ce::HKEY key = nullptr;
  // FillSender puts its typed values below this key, so none of those has arrived if it cannot be
  // opened.
  EXPECT_NE(ce::RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Copy", 0, &key), 0) << "no key of A";
  EXPECT_EQ(b_.Databases(), b_databases) << "B's databases as they were";
  EXPECT_FALSE(Exists(kStartup + u"\\hello.exe")) << "no start-up file of A put in place";
  ExpectNoTemporaryFolders();
}

void BackupPairTest::ExpectNoTemporaryFolders() {
  a_.Use();
  EXPECT_FALSE(Exists(u"\\Windows\\$MirrelTmp"));
  b_.Use();
  EXPECT_FALSE(Exists(u"\\Windows\\$MirrelTmp"));
}

std::unique_ptr<RunningTool> BackupPairTest::StartReceiver() {
  auto receiving = b_.Mirrel("r");
  EXPECT_TRUE(WaitUntil([&] { return b_.ListensOnInfrared(); }, "B's KIRP_MRL listens", 60s));
  return receiving;
}

pid_t BackupPairTest::StartACopyUnderWay(std::unique_ptr<RunningTool>* receiving, std::unique_ptr<RunningTool>* sending,
                                         std::string* b_databases, bool hold) {
  FillSender(64 << 20);
  // B's own database has to be loaded before the dump below is taken, as ExpectNothingOfAOnB
  // compares with such a dump afterwards.
  GiveReceiverItsOwn();
  *b_databases = b_.Databases();
  *receiving = StartReceiver();
  *sending = a_.Mirrel("srfad");
  return WaitWhileBReceivesTheFlashFile(hold);
}

pid_t BackupPairTest::WaitWhileBReceivesTheFlashFile(bool hold) {
  pid_t transfer = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        bool receiving_file = false;
        std::error_code ec;
        // Until B has the Data directory, the error_code form yields an empty range instead of
        // throwing, and the wait looks again.
        for (const auto& entry : std::filesystem::directory_iterator(b_.Files() / "FlashDisk" / "Data", ec))
          receiving_file = receiving_file || entry.path().filename().string().rfind("WB", 0) == 0;
        if (!receiving_file) return false;
        transfer = b_.TransferProcess();
        // The pid is tested first because kill with 0 would signal the test's own process group. A
        // transfer that has ended in between makes kill fail, and the poll tries again.
        return transfer > 0 && (!hold || ::kill(transfer, SIGSTOP) == 0);
      },
      "B's KIRP_MRL receives the flash disk's file", 60s));
  // After a failed wait this can be 0, so it has to be checked before it is given to kill.
  return transfer;
}

}  // namespace e2e
