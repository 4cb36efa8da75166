// Two started terminals over the infrared medium, for the backup tool's
// end-to-end tests: A, which sends, and B, which receives, each made and
// started with the terminal tool and operated through it; A's files,
// registry, databases and start-up file made to copy.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ce/testing/irda_space.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/types.h"

namespace e2e {

using namespace std::chrono_literals;

// A terminal made and started with the terminal tool, stopped at the end.
class StartedTerminal {
 public:
  StartedTerminal();
  ~StartedTerminal();

  std::string Dir() const { return temp_.Root().string(); }
  void Use() const;
  std::filesystem::path Files() const { return temp_.Files(); }
  const std::filesystem::path& Root() const { return temp_.Root(); }

  // termsim VERB DIR ARGS...
  ce::test::ToolResult Termsim(std::vector<std::string> args) const;
  // Mirrel with a command line, left running.
  std::unique_ptr<ce::test::RunningTool> Mirrel(const std::string& line) const;
  std::string Screen() const;
  // The screen at the end of the wait and the last transfer's status log
  // are told when the text never came.
  ::testing::AssertionResult Shows(const std::string& text, std::chrono::milliseconds limit = 60s) const;
  std::string Databases() const;
  // True once the infrared space shows a service of this terminal that
  // listens (its KIRP_MRL waiting for its peer): a sender started before
  // that finds no one.
  bool ListensOnInfrared() const;
  // The terminal's running KIRP_MRL, or 0.
  pid_t TransferProcess() const;

 private:
  ce::test::TempTerminal temp_;
};

// Writes a file of the current terminal with its last-write time and
// attributes.
void Put(std::u16string_view path, const std::string& content, std::uint64_t time, ce::DWORD attributes);
// Whether a path of the current terminal is there.
bool Exists(std::u16string_view path);
// `size` bytes of a pattern of its own for each seed.
std::string Pattern(std::size_t size, unsigned seed);

class BackupPairTest : public ::testing::Test {
 protected:
  // A's files, registry, databases (`databases`, in the object store's text
  // form) and start-up file (put there after A started, so that it runs
  // first on B).
  void FillSender(std::size_t flash_size = 50000, const std::string& databases = Databases());
  // B's own value of what the dump leaves out, and a database of its own.
  void GiveReceiverItsOwn();
  // Loads databases in the object store's text form into a terminal.
  void LoadDatabases(const StartedTerminal& t, const std::string& text);
  void ExpectNothingOfAOnB(const std::string& b_databases);
  void ExpectNoTemporaryFolders();
  // Starts B's `Mirrel r` and waits until its KIRP_MRL listens.
  std::unique_ptr<ce::test::RunningTool> StartReceiver();
  // B receiving, A sending its whole terminal, and A's flash disk's file of
  // 64 MiB on its way (in the receiving KIRP_MRL's working file, which takes
  // the file's place once whole). With `hold`, the receiving KIRP_MRL is held
  // still (SIGSTOP), so that the sender waits for the medium while the test
  // acts. The receiving KIRP_MRL's pid, to let it go again.
  pid_t StartACopyUnderWay(std::unique_ptr<ce::test::RunningTool>* receiving,
                           std::unique_ptr<ce::test::RunningTool>* sending, std::string* b_databases, bool hold);

  // Waits until B's KIRP_MRL writes A's flash disk's file (its working file
  // is there); with `hold`, holds it still (SIGSTOP). Its pid.
  pid_t WaitWhileBReceivesTheFlashFile(bool hold);

  static std::string Databases();  // the sample databases

  ce::test::TempIrdaSpace space_;  // before the terminals: their processes take it over
  ce::test::TempTerminal work_;
  StartedTerminal a_;
  StartedTerminal b_;
};

}  // namespace e2e
