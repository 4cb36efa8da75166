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

#include "backup_pair.h"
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
using e2e::Exists;
using e2e::StartedTerminal;

constexpr const char* kTransferDialog = "KIRP_MRL for Windows CE .NET";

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

using MirrelPairTest = e2e::BackupPairTest;

TEST_F(MirrelPairTest, ACommandLineCopyCarriesFilesRegistryDatabasesAndStartupFiles) {
  FillSender();
  GiveReceiverItsOwn();
  auto receiving = StartReceiver();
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
  ASSERT_TRUE(WaitUntil([&] { return b_.ListensOnInfrared(); }, "B's KIRP_MRL listens", 60s));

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

// A terminal whose objectstore.db is a sound SQLite file of another kind
// (its registry copied over it): the terminal tool names the file and what
// it is, and a send of everything fails rather than send no databases.
TEST_F(MirrelPairTest, AnObjectStoreOfAnotherKindIsRefusedAndTheSendFails) {
  const auto store = a_.Root() / "objectstore.db";
  ASSERT_TRUE(
      std::filesystem::copy_file(a_.Root() / "registry.db", store, std::filesystem::copy_options::overwrite_existing));
  std::filesystem::remove(a_.Root() / "objectstore.db-wal");
  std::filesystem::remove(a_.Root() / "objectstore.db-shm");
  const ToolResult listed = a_.Termsim({"db", "list"});
  EXPECT_EQ(listed.status, 1) << listed;
  EXPECT_NE(listed.err.find(store.string() + " is not an object store: it is an SQLite database of another kind"),
            std::string::npos)
      << listed;
  const ToolResult sent = a_.Mirrel("sd")->Wait(1min);
  EXPECT_EQ(sent.status, 28) << sent;
  ExpectNoTemporaryFolders();
}

}  // namespace
