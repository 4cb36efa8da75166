// Mirrel as a process in a terminal, operated as a person would: its command
// lines and exit codes, one instance, the settings dialogs, the retry box,
// the finished box and the restart question. KIRP_MRL is a stand-in here that
// notes the command line it was given and ends with the code the test says;
// the copy itself between two terminals is the end-to-end test's.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "backup_test_support.h"
#include "ce/dialog.h"
#include "ce/file.h"
#include "ce/keyboard.h"
#include "ce/operate.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"
#include "ce/window.h"
#include "mirrel/database_dump.h"
#include "mirrel/registry_dump.h"

namespace mirrel::test {
namespace {

using ce::test::RunningTool;

constexpr int kWaitMs = 20000;
const std::u16string kSendSettings = u"送信設定";
const std::u16string kReceiveSettings = u"受信設定";

class MirrelProgramTest : public ::testing::Test {
 protected:
  MirrelProgramTest() {
    EXPECT_TRUE(ce::CreateDirectory(u"\\Windows"));
    std::ofstream(term_.Files() / "Windows" / "Mirrel.exe") << ce::ProgramImageContent("Mirrel");
    std::ofstream(term_.Files() / "Windows" / "KIRP_MRL.exe") << ce::ProgramImageContent("mirrel_transfer_standin");
    EXPECT_TRUE(ce::CreateDirectory(u"\\Temp"));
  }
  // Mirrel started with a command line, as an operator starts it.
  std::unique_ptr<RunningTool> Start(const std::string& line) {
    std::vector<std::string> argv{"termsim", "run", term_.Root().string(), "Mirrel"};
    if (!line.empty()) argv.push_back(line);
    return std::make_unique<RunningTool>(argv);
  }
  static int ExitCode(RunningTool& mirrel) { return mirrel.Wait(std::chrono::minutes(1)).status; }
  int Run(const std::string& line) { return ExitCode(*Start(line)); }

  // What the stand-in ends with next, and the command lines it was given.
  void TransferEndsWith(ce::DWORD code) {
    const std::string text = std::to_string(code);
    WriteFileBytes(u"\\Temp\\transfer-exit.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  std::vector<std::string> TransferLines() {
    const auto bytes = ReadFileBytes(u"\\Temp\\transfer-lines.txt");
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
  // The dumps that the stand-in "receives" at its next run: HKCU\Software\Sent
  // with a value, and a database "Sent".
  void LeaveReceivedDumps() {
    ce::HKEY key = nullptr;
    ASSERT_EQ(ce::RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Sent", 0, &key, nullptr), 0);
    const ce::DWORD v = 7;
    ASSERT_EQ(ce::RegSetValueEx(key, u"Value", ce::REG_DWORD, &v, 4), 0);
    ce::RegCloseKey(key);
    ASSERT_NE(ce::CeCreateDatabase(u"Sent", 3, 0, nullptr), 0u);
    RecordingProgress progress;
    SelectionFlags s{};
    s[kRegistryAll] = s[kDatabases] = true;
    ce::CreateDirectory(paths_.temp);
    ASSERT_EQ(WriteRegistryDump(paths_, s, progress), kCopyDone);
    ASSERT_EQ(WriteDatabaseDump(paths_, s, progress), kCopyDone);
    ce::CreateDirectory(u"\\Temp\\received");
    for (const std::u16string* dump : {&paths_.registry_dump, &paths_.database_dump}) {
      ASSERT_TRUE(ce::SetFileAttributes(*dump, ce::FILE_ATTRIBUTE_NORMAL));
      ASSERT_TRUE(ce::MoveFile(*dump, u"\\Temp\\received" + dump->substr(dump->rfind(u'\\'))));
    }
    ASSERT_TRUE(ce::RemoveDirectory(paths_.temp));
    ASSERT_EQ(ce::RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Sent"), 0);
    ce::CEOID oid = 0;
    ce::HANDLE db = ce::CeOpenDatabase(&oid, u"Sent", 0, 0);
    ce::CloseHandle(db);
    ASSERT_TRUE(ce::CeDeleteDatabase(oid));
  }
  bool SentKeyIsBack() {
    ce::HKEY key = nullptr;
    if (ce::RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Sent", 0, &key) != 0) return false;
    ce::RegCloseKey(key);
    return true;
  }
  bool TempGone() { return ce::GetFileAttributes(paths_.temp) == ce::INVALID_FILE_ATTRIBUTES; }

  static ce::HWND Window(const std::u16string& title) {
    return ce::operate::WaitForWindow(ce::kDialogClass, title, kWaitMs);
  }
  static ce::operate::ControlInfo Control(ce::HWND window, int id) {
    const auto info = ce::operate::DescribeWindow(window);
    if (info) {
      for (const auto& c : info->controls)
        if (c.id == id) return c;
    }
    ADD_FAILURE() << "no control " << id;
    return {};
  }
  // True once a message box of this program shows `text`.
  static ::testing::AssertionResult BoxShows(const std::u16string& text) {
    return ce::test::WaitUntil(
        [&] {
          for (const auto& w : ce::operate::DescribeScreen()) {
            if (!w.message_box || !w.visible || w.title != u"Mirrel") continue;
            for (const auto& c : w.controls)
              if (c.text == text) return true;
          }
          return false;
        },
        "a message box shows " + ce::Utf16ToUtf8(text) + "\n" +
            ce::operate::FormatScreen(ce::operate::DescribeScreen()));
  }
  // Answers the box showing `text`.
  static ::testing::AssertionResult Answer(const std::u16string& text, const std::u16string& button) {
    auto shown = BoxShows(text);
    if (!shown) return shown;
    const auto r = ce::operate::Answer(button);
    if (!r) return ::testing::AssertionFailure() << r.error;
    return ::testing::AssertionSuccess();
  }

  ce::test::TempTerminal term_;
  Paths paths_ = MakePaths(u"\\Windows\\Mirrel.exe");
};

TEST_F(MirrelProgramTest, CommandLinesRunWithoutQuestionsAndEndWithTheirResult) {
  const std::string script = "\\Windows\\$MirrelTmp\\$Script.$$$";
  struct Case {
    const char* line;
    ce::DWORD transfer_ends_with;
    int result;
    std::string transfer_line;
  };
  const Case cases[] = {
      {"sfd", 0, 0, "/Y={IrDA,,H} /P " + script},
      {"SRT", 0, 0, "/Y={IrDA,,H} /T /P " + script},
      {"sa", 0xF800, 27, "/Y={IrDA,,H} /P " + script},
      {"sd", 0x0F01, 28, "/Y={IrDA,,H} /P " + script},
      {"r", 0xF800, 27, "/Y={IrDA,,}"},
      {"r", 0x0F01, 29, "/Y={IrDA,,}"},
      {"r", 0, 29, "/Y={IrDA,,}"},  // nothing was received: no dumps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ce::DeleteFile(u"\\Temp\\transfer-lines.txt");
    TransferEndsWith(c.transfer_ends_with);
    EXPECT_EQ(Run(c.line), c.result);
    EXPECT_EQ(TransferLines(), std::vector<std::string>{c.transfer_line}) << "one run, no retry";
    EXPECT_TRUE(TempGone());
  }
  // A receive that restores registry keys ends with 30 and does not restart.
  LeaveReceivedDumps();
  TransferEndsWith(0);
  EXPECT_EQ(Run("r"), 30);
  EXPECT_TRUE(SentKeyIsBack());
  ce::CEOID oid = 0;
  ce::UniqueHandle db(ce::CeOpenDatabase(&oid, u"Sent", 0, 0));
  EXPECT_TRUE(db) << "the database came back";
  EXPECT_TRUE(TempGone());
  // Without KIRP_MRL.
  ASSERT_TRUE(ce::DeleteFile(u"\\Windows\\KIRP_MRL.exe"));
  EXPECT_EQ(Run("sd"), 28);
  EXPECT_EQ(Run("r"), 29);
  EXPECT_TRUE(TempGone());
}

TEST_F(MirrelProgramTest, ASecondStartBringsTheFirstForwardAndEndsAtOnce) {
  const auto first = Start("");
  const ce::HWND main = ce::operate::WaitForWindow(u"Mirrel", u"Mirrel", kWaitMs);
  ASSERT_TRUE(main);
  const auto info = ce::operate::DescribeWindow(main);
  ASSERT_TRUE(info);
  std::vector<std::u16string> texts;
  for (const auto& c : info->controls) texts.push_back(c.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"Mirrel Ver 1.04"), texts.end());
  EXPECT_EQ(Control(main, 4001).text, u"送信");
  EXPECT_EQ(Control(main, 4003).text, u"受信");

  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(Run("sd"), 28) << "a command-line send that cannot run fails";
  EXPECT_EQ(Run("r"), 29);
  EXPECT_TRUE(TransferLines().empty());
  // The first one is in front: Ctrl+Q closes it.
  ASSERT_TRUE(ce::test::WaitUntil([&] { return ce::GetForegroundWindow() == main; }, "Mirrel in front"));
  ce::keybd_event(ce::VK_CONTROL, 0, 0, 0);
  ce::keybd_event('Q', 0, 0, 0);
  ce::keybd_event('Q', 0, ce::KEYEVENTF_KEYUP, 0);
  ce::keybd_event(ce::VK_CONTROL, 0, ce::KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(ExitCode(*first), 0);
}

TEST_F(MirrelProgramTest, TheSendDialogShowsTheItemsAndTheirRules) {
  const auto process = Start("s");
  const ce::HWND dialog = Window(kSendSettings);
  ASSERT_TRUE(dialog);
  // Every item chosen; Reg.ALL holds the user and system parts.
  for (int box : {4100, 4101, 4102, 4103, 4104, 4105, 4106}) EXPECT_EQ(Control(dialog, box).state, u"checked") << box;
  EXPECT_FALSE(Control(dialog, 4104).enabled);
  EXPECT_FALSE(Control(dialog, 4105).enabled);
  EXPECT_TRUE(Control(dialog, 3).enabled);
  EXPECT_EQ(Control(dialog, 3).text, u"送信開始");

  ASSERT_TRUE(ce::operate::Click(dialog, 4103));  // Reg.ALL off: both parts off, and free
  ASSERT_TRUE(ce::test::WaitUntil([&] { return Control(dialog, 4104).enabled; }, "Reg.User enabled"));
  EXPECT_EQ(Control(dialog, 4104).state, u"unchecked");
  EXPECT_EQ(Control(dialog, 4105).state, u"unchecked");
  ASSERT_TRUE(ce::operate::Click(dialog, 4104));  // the user part
  ASSERT_TRUE(ce::test::WaitUntil([&] { return Control(dialog, 4104).state == u"checked"; }, "Reg.User on"));
  ASSERT_TRUE(ce::operate::Click(dialog, 4105));  // the system part takes its place
  ASSERT_TRUE(ce::test::WaitUntil([&] { return Control(dialog, 4105).state == u"checked"; }, "Reg.System on"));
  EXPECT_EQ(Control(dialog, 4104).state, u"unchecked");
  for (int box : {4100, 4101, 4102, 4105, 4106}) ASSERT_TRUE(ce::operate::Click(dialog, box));
  ASSERT_TRUE(ce::test::WaitUntil([&] { return !Control(dialog, 3).enabled; }, "Start disabled with nothing chosen"));
  ASSERT_TRUE(ce::operate::Click(dialog, 4106));
  ASSERT_TRUE(ce::test::WaitUntil([&] { return Control(dialog, 3).enabled; }, "Start enabled again"));
  ASSERT_TRUE(ce::operate::Click(dialog, 2));
  EXPECT_EQ(ExitCode(*process), 27) << "left without Start";
  EXPECT_TRUE(TransferLines().empty());

  // Start with the databases alone: no message box in command-line mode.
  const auto again = Start("s");
  const ce::HWND second = Window(kSendSettings);
  ASSERT_TRUE(second);
  for (int box : {4100, 4101, 4102, 4103}) ASSERT_TRUE(ce::operate::Click(second, box));
  ASSERT_TRUE(ce::test::WaitUntil([&] { return Control(second, 4100).state == u"unchecked"; }, "RAM disk off"));
  ASSERT_TRUE(ce::operate::Click(second, 3));
  EXPECT_EQ(ExitCode(*again), 0);
  EXPECT_EQ(TransferLines(), std::vector<std::string>{"/Y={IrDA,,H} /P \\Windows\\$MirrelTmp\\$Script.$$$"});
}

TEST_F(MirrelProgramTest, InDialogModeAFailureAsksToRetryAndASuccessSaysSo) {
  const auto process = Start("");
  const ce::HWND main = ce::operate::WaitForWindow(u"Mirrel", u"Mirrel", kWaitMs);
  ASSERT_TRUE(main);
  TransferEndsWith(0x0F01);
  ASSERT_TRUE(ce::operate::Click(main, 4001));
  const ce::HWND dialog = Window(kSendSettings);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(ce::operate::Click(dialog, 3));
  ASSERT_TRUE(BoxShows(u"送信に失敗しました"));
  EXPECT_FALSE(ce::IsWindowEnabled(main)) << "the main window waits for the run";
  TransferEndsWith(0);
  ASSERT_TRUE(Answer(u"送信に失敗しました", u"Retry"));
  // The whole sequence again, the dialog first.
  ASSERT_TRUE(ce::test::WaitUntil([&] { return !ce::IsWindow(dialog); }, "the first dialog gone"));
  const ce::HWND again = Window(kSendSettings);
  ASSERT_TRUE(again);
  ASSERT_TRUE(ce::operate::Click(again, 3));
  ASSERT_TRUE(Answer(u"終了しました", u"OK"));
  EXPECT_EQ(TransferLines().size(), 2u) << "the whole sequence again";
  ASSERT_TRUE(ce::test::WaitUntil([&] { return ce::IsWindowEnabled(main) != 0; }, "the main window back"));

  // Receive from the menu; the restart question answered No.
  LeaveReceivedDumps();
  ASSERT_TRUE(ce::operate::Click(main, u"4003"));
  const ce::HWND receive = Window(kReceiveSettings);
  ASSERT_TRUE(receive);
  EXPECT_EQ(Control(receive, 3).text, u"受信開始");
  ASSERT_TRUE(ce::operate::Click(receive, 3));
  ASSERT_TRUE(Answer(u"終了しました", u"OK"));
  ASSERT_TRUE(Answer(u"再起動しますか？", u"No"));
  EXPECT_TRUE(SentKeyIsBack());
  ASSERT_TRUE(ce::test::WaitUntil([&] { return ce::IsWindowEnabled(main) != 0; }, "the main window back"));

  // A receive left without Start: no message.
  ASSERT_TRUE(ce::operate::Click(main, 4003));
  const ce::HWND cancelled = Window(kReceiveSettings);
  ASSERT_TRUE(cancelled);
  ASSERT_TRUE(ce::operate::Click(cancelled, 2));
  ASSERT_TRUE(ce::test::WaitUntil([&] { return ce::IsWindowEnabled(main) != 0; }, "the main window back"));
  EXPECT_EQ(TransferLines().size(), 3u);

  // Closing from the menu; dialog mode ends with 0.
  ASSERT_TRUE(ce::operate::Click(main, u"4021"));
  EXPECT_EQ(ExitCode(*process), 0);
}

// A close request (SIGTERM, which the terminal tool passes on to its
// program) ends a run as cancelled, never as done unless the restore was
// done; what a receive got and did not restore stays until the next receive,
// which does not take it for its own.
TEST_F(MirrelProgramTest, AStopEndsARunAsCancelledAndKeepsWhatWasNotRestored) {
  {
    SCOPED_TRACE("while the send settings show");
    const auto mirrel = Start("s");
    ASSERT_TRUE(Window(kSendSettings));
    mirrel->Signal(SIGTERM);
    EXPECT_EQ(ExitCode(*mirrel), 27);
    EXPECT_TRUE(TransferLines().empty());
  }
  {
    SCOPED_TRACE("idle in dialog mode");
    const auto mirrel = Start("");
    ASSERT_TRUE(ce::operate::WaitForWindow(u"Mirrel", u"Mirrel", kWaitMs));
    mirrel->Signal(SIGTERM);
    EXPECT_EQ(ExitCode(*mirrel), 0);
  }
  const struct {
    const char* line;
    int result;
  } cases[] = {{"r", 27}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("a receive with everything received, mode \"") + c.line + "\"");
    ce::DeleteFile(u"\\Temp\\transfer-lines.txt");
    LeaveReceivedDumps();
    TransferEndsWith(0);
    ce::UniqueHandle may_end(ce::CreateEvent(1, 0, u"mirrel test: the transfer may end"));
    const auto mirrel = Start(c.line);
    if (*c.line == '\0') {
      const ce::HWND main = ce::operate::WaitForWindow(u"Mirrel", u"Mirrel", kWaitMs);
      ASSERT_TRUE(main);
      ASSERT_TRUE(ce::operate::Click(main, 4003));
      const ce::HWND settings = Window(kReceiveSettings);
      ASSERT_TRUE(settings);
      ASSERT_TRUE(ce::operate::Click(settings, 3));
    }
    ASSERT_TRUE(
        ce::test::WaitUntil([&] { return ce::GetFileAttributes(paths_.database_dump) != ce::INVALID_FILE_ATTRIBUTES; },
                            "the transfer has the files"));
    mirrel->Signal(SIGTERM);
    ce::SetEvent(may_end.get());
    EXPECT_EQ(ExitCode(*mirrel), c.result);
    may_end.reset();
    EXPECT_FALSE(SentKeyIsBack()) << "nothing restored";
    ce::CEOID oid = 0;
    EXPECT_FALSE(ce::IsValidHandle(ce::CeOpenDatabase(&oid, u"Sent", 0, 0)));
    for (const std::u16string* dump : {&paths_.registry_dump, &paths_.database_dump})
      EXPECT_NE(ce::GetFileAttributes(*dump), ce::INVALID_FILE_ATTRIBUTES) << "the received dumps stay";
    EXPECT_EQ(TransferLines().size(), 1u);

    // The next receive gets nothing: what the stopped one left is not restored.
    EXPECT_EQ(Run("r"), 29);
    EXPECT_FALSE(SentKeyIsBack());
    EXPECT_TRUE(TempGone());
  }
}

// In command-line mode the entry that fails a send is named on standard
// error, with why.
TEST_F(MirrelProgramTest, AnEntryThatCannotBeSentIsNamedOnStandardError) {
  ASSERT_TRUE(ce::CreateDirectory(u"\\Temp\\Caf\u00E9"));
  WriteFileBytes(u"\\Temp\\Caf\u00E9\\menu.txt", {'x'});
  const auto mirrel = Start("sr");
  const ce::test::ToolResult r = mirrel->Wait(std::chrono::minutes(1));
  EXPECT_EQ(r.status, 28) << r;
  EXPECT_NE(r.err.find("Mirrel: sending failed: \\Temp\\Caf\xC3\xA9 cannot be sent: its name has characters without "
                       "a form in code page 932\n"),
            std::string::npos)
      << r;
  EXPECT_TRUE(TransferLines().empty());
  EXPECT_TRUE(TempGone());
}

}  // namespace
}  // namespace mirrel::test
