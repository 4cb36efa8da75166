// The backup road stopped and killed at its moments, as an operator or the
// platform does it: SIGTERM (the close request) or SIGKILL to `termsim run
// DIR Mirrel`, and to `termsim db DIR load`, each at a moment the test can
// see. Whatever the moment, every database is found as it was or as sent,
// whole, and a run's result says what happened: a receive ends as done (0,
// 30) only when everything was restored.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "backup_pair.h"
#include "ce/file.h"
#include "ce/registry.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/wait_until.h"

namespace {

using namespace std::chrono_literals;
using ce::test::RunningTool;
using ce::test::ToolResult;
using ce::test::WaitUntil;

// The database "Orders" of `records` records, in the object store's text form.
std::string Orders(int records, const std::string& tag) {
  std::string text = "database \"Orders\" type 0x00000007\n";
  for (int i = 0; i < records; ++i)
    text += "record\nI4 0x0001 " + std::to_string(i) + "\nSTRING 0x0002 \"" + tag + " " + std::to_string(i) + "\"\n";
  return text;
}

// The block of one database in a dump of the object store.
std::string Block(const std::string& dump, const std::string& name) {
  const std::size_t at = dump.find("database \"" + name + "\"");
  if (at == std::string::npos) return "";
  const std::size_t end = dump.find("\ndatabase \"", at);
  return dump.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// What a process has written so far (the host's count of its bytes written).
std::uint64_t Written(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  std::uint64_t value = 0;
  while (io >> name >> value)
    if (name == "wchar:") return value;
  return 0;
}

bool HasKeyOfA(const e2e::StartedTerminal& t) {
  t.Use();
  ce::HKEY key = nullptr;
  if (ce::RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Copy\\Types", 0, &key) != 0) return false;
  ce::RegCloseKey(key);
  return true;
}

enum class Moment {
  kReceiving,      // B's KIRP_MRL is writing A's large flash file
  kHasEveryFile,   // B's KIRP_MRL has the last file, the database dump (held there while the stop comes)
  kTransferEnded,  // B's KIRP_MRL has ended: Mirrel restores, or is about to
};
struct StopCase {
  const char* what;
  Moment moment;
  bool stop_sender;  // else the receiver
  int signal;
};
std::ostream& operator<<(std::ostream& os, const StopCase& c) { return os << c.what; }

class MirrelStopsTest : public e2e::BackupPairTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  // A's terminal with an "Orders" of 3000 records, B's with an "Orders" of
  // its own; the two blocks as the dumps show them.
  void Prepare(std::size_t flash_size) {
    FillSender(flash_size, Databases() + Orders(3000, "A"));
    GiveReceiverItsOwn();
    LoadDatabases(b_, Orders(50, "B"));
    sent_ = Block(a_.Databases(), "Orders");
    old_ = Block(b_.Databases(), "Orders");
    ASSERT_FALSE(sent_.empty());
    ASSERT_FALSE(old_.empty());
  }
  // B's "Orders" is the one it had or the one A sent, whole; which one.
  ::testing::AssertionResult OrdersOldOrNew(bool* is_new) const {
    const ToolResult listed = b_.Termsim({"db", "list"});
    if (listed.status != 0) return ::testing::AssertionFailure() << "B's store: " << listed;
    const std::string now = Block(b_.Databases(), "Orders");
    *is_new = now == sent_;
    if (now == sent_ || now == old_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "B's \"Orders\" is neither the old one nor the new one: "
                                         << std::count(now.begin(), now.end(), '\n') << " lines";
  }
  // Waits for the case's moment; the receiving KIRP_MRL held still (SIGSTOP)
  // while it still runs in a moment of the transfer, so that the stop comes
  // within it: its pid, or 0.
  pid_t WaitForTheMoment(Moment moment) {
    switch (moment) {
      case Moment::kReceiving: return WaitWhileBReceivesTheFlashFile(true);
      case Moment::kHasEveryFile: {
        EXPECT_TRUE(
            WaitUntil([&] { return std::filesystem::exists(b_.Files() / "Windows" / "$MirrelTmp" / "$DBStart.$$$"); },
                      "B has the database dump", 3min));
        const pid_t held = b_.TransferProcess();
        return held > 0 && ::kill(held, SIGSTOP) == 0 ? held : 0;
      }
      case Moment::kTransferEnded: {
        bool seen = false;
        EXPECT_TRUE(WaitUntil(
            [&] {
              const bool running = b_.TransferProcess() > 0;
              seen = seen || running;
              return seen && !running;
            },
            "B's KIRP_MRL has ended", 3min));
        return 0;
      }
    }
    return 0;
  }

  std::string sent_, old_;
};

// The receiving Mirrel stopped or killed at each moment of a receive, and the
// sending one stopped while it sends.
TEST_P(MirrelStopsTest, LeavesEveryDatabaseWholeAndTheResultTrue) {
  const StopCase& c = GetParam();
  Prepare(c.moment == Moment::kReceiving ? (64 << 20) : 50000);
  const std::string b_before = b_.Databases();
  auto receiving = StartReceiver();
  auto sending = a_.Mirrel("srfad");
  const pid_t held = WaitForTheMoment(c.moment);
  (c.stop_sender ? sending : receiving)->Signal(c.signal);
  if (held > 0) ::kill(held, SIGCONT);
  const ToolResult sent = sending->Wait(3min);
  const ToolResult received = receiving->Wait(3min);

  bool is_new = false;
  EXPECT_TRUE(OrdersOldOrNew(&is_new));
  if (c.signal == SIGKILL) return;  // a killed run tells nothing
  if (held > 0) {
    EXPECT_TRUE(received.status == 27 || received.status == 29) << received << "(stopped before the restore)";
    EXPECT_FALSE(HasKeyOfA(b_)) << "no key of A restored";
    EXPECT_TRUE(b_.Databases() == b_before) << "B's databases as they were";
  }
  if (c.stop_sender) {
    EXPECT_EQ(sent.status, 27) << sent << "(the sender's transfer stopped)";
  } else {
    EXPECT_NE(received.status, 28) << received;
  }
  if (received.status == 0 || received.status == 30) {
    EXPECT_TRUE(is_new) << received << "done only when the databases were restored";
    EXPECT_TRUE(HasKeyOfA(b_)) << received << "done only when the registry was restored";
  } else if (received.status == 27) {
    EXPECT_FALSE(is_new) << "a stop during the registry's restore comes before the databases'";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, MirrelStopsTest,
    ::testing::Values(StopCase{"the receiver stopped while it receives", Moment::kReceiving, false, SIGTERM},
                      StopCase{"the receiver stopped once it has every file", Moment::kHasEveryFile, false, SIGTERM},
                      StopCase{"the receiver stopped once its transfer ended", Moment::kTransferEnded, false, SIGTERM},
                      StopCase{"the receiver killed once its transfer ended", Moment::kTransferEnded, false, SIGKILL},
                      StopCase{"the sender stopped while it sends", Moment::kReceiving, true, SIGTERM}));

// `termsim db DIR load` killed while it loads: the database it replaces is
// found old or new, whole, and the store goes on serving.
TEST(TerminalToolDatabases, AKilledLoadLeavesTheDatabaseOldOrNewAndWhole) {
  ce::test::TempIrdaSpace space;
  e2e::StartedTerminal t;
  ce::test::TempTerminal work;
  const auto old_file = work.Root() / "old.txt";
  const auto new_file = work.Root() / "new.txt";
  std::ofstream(old_file) << Orders(100, "old");
  // Large enough that the store writes part of it before the commit.
  std::ofstream(new_file) << Orders(40000, "a new order with a text long enough to fill the store's pages");
  ASSERT_EQ(t.Termsim({"db", "load", new_file.string()}).status, 0);
  const std::string loaded = Block(t.Databases(), "Orders");

  enum class Moment { kStoreOpen, kWriting };
  const struct {
    const char* what;
    Moment moment;
  } cases[] = {{"once it has the store open", Moment::kStoreOpen}, {"once it writes", Moment::kWriting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(t.Termsim({"db", "load", old_file.string()}).status, 0);
    const std::string old = Block(t.Databases(), "Orders");
    std::error_code ec;
    RunningTool load({"termsim", "db", t.Dir(), "load", new_file.string()});
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (!load.Running()) return true;  // done before the moment came: the check below holds all the same
          if (c.moment == Moment::kWriting) return Written(load.Pid()) > (1 << 20);
          const auto fds = std::filesystem::path("/proc") / std::to_string(load.Pid()) / "fd";
          for (const auto& fd : std::filesystem::directory_iterator(fds, ec))
            if (std::filesystem::read_symlink(fd.path(), ec).filename() == "objectstore.db") return true;
          return false;
        },
        c.what, 60s));
    load.Signal(SIGKILL);
    load.Wait();
    const ToolResult listed = t.Termsim({"db", "list"});
    EXPECT_EQ(listed.status, 0) << listed;
    const std::string now = Block(t.Databases(), "Orders");
    EXPECT_TRUE(now == old || now == loaded)
        << "neither old nor new: " << std::count(now.begin(), now.end(), '\n') << " lines";
    const ToolResult again = t.Termsim({"db", "load", new_file.string()});
    EXPECT_EQ(again.status, 0) << again;
    EXPECT_EQ(Block(t.Databases(), "Orders"), loaded);
  }
}

}  // namespace
