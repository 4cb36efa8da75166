// KIRP_MRL as a process, operated as a person would: its windows are read
// and tapped through the window system, keys are pressed, the terminal is
// resumed from suspend, and a scripted host on TCP plays the other side of
// the link (the terminal connects to it: PORT names its port).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "ce/dialog.h"
#include "ce/handle.h"
#include "ce/help_viewer.h"
#include "ce/keyboard.h"
#include "ce/operate.h"
#include "ce/power_broadcast.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"
#include "ce/window.h"
#include "kirp/scratch_terminal.h"
#include "kirp/status_log.h"
#include "kirp/stored_settings.h"
#include "kirp/test_files.h"
#include "vanto/host_peer.h"

namespace {

using namespace std::chrono_literals;
using kirp::ReadTestFile;
using kirp::WriteTestFile;

constexpr const char16_t* kTransferCaption = u"KIRP_MRL for Windows CE .NET";
// The line names no port; the program takes it from the PORT setting, which the fixture stores.
constexpr const char16_t* kWaitForHost = u"/Y={LAN,127.0.0.1,}";
constexpr int kWindowWaitMs = 20000;

using ce::test::WaitUntil;

// A closed window and an absent control give marker texts rather than an empty string, so a wait
// for an emptied field cannot succeed because the dialog has gone.
std::u16string ControlText(ce::HWND window, int id) {
  const auto info = ce::operate::DescribeWindow(window);
  if (!info) return u"<gone>";
  for (const auto& c : info->controls) {
    if (c.id == id) return c.text;
  }
  return u"<none>";
}

// The key goes to whichever window has the focus, so a test clicks the field it means first.
void Press(ce::BYTE key) {
  ce::keybd_event(key, 0, 0, 0);
  ce::keybd_event(key, 0, ce::KEYEVENTF_KEYUP, 0);
}

// Owns one terminal, one scripted host and the processes started on it. The members' order
// matters: they are destroyed from the last to the first, so the sending task in sent_ is finished
// before the host it uses goes, and the terminal outlives them.
class KirpMrlTest : public ::testing::Test {
 protected:
  // Puts an image of both programs in the terminal's Windows folder, so that KIRP_MRL can be
  // started by name and can itself start the help viewer.
  KirpMrlTest() {
    for (const char* program : {"KIRP_MRL", "peghelp"}) {
      std::ofstream(terminal_.Files() / "Windows" / (std::string(program) + ".exe"), std::ios::binary)
          << ce::ProgramImageContent(program);
    }
    kirp::StoreNumber(u"PORT", host_.Port());
  }
  ~KirpMrlTest() override {
    // Closed before the members are destroyed: the destructor of a future from std::async waits
    // for its task, and a SendFiles still waiting on the link would hold it up.
    host_.Close();
    for (auto& p : processes_) {
      // The zero wait only asks whether the process has ended. One still running, such as a
      // program left at its command-line dialog, is terminated here.
      if (ce::WaitForSingleObject(p.get(), 0) != ce::WAIT_OBJECT_0) ce::TerminateProcess(p.get(), 1);
    }
  }

  // Starts KIRP_MRL with a command line; its process handle.
  ce::HANDLE Start(const std::u16string& line) {
    ce::PROCESS_INFORMATION pi{};
    if (!ce::CreateProcess(u"KIRP_MRL", line, &pi)) {
      ADD_FAILURE() << "CreateProcess: " << ce::GetLastError();
      return nullptr;
    }
    ce::CloseHandle(pi.hThread);
    // The fixture owns the process handle from here on; the caller gets a borrowed copy and must
    // not close it.
    processes_.emplace_back(pi.hProcess);
    return pi.hProcess;
  }
  // Its exit code, once it has ended.
  static ce::DWORD ExitCode(ce::HANDLE process) {
    // Three values the program is not expected to return keep the failures apart: 0xFFFFFFFF for a
    // process that did not start, 0xFFFFFFFE for one that did not end within a minute, and
    // 0xFFFFFFFD for a code that could not be read.
    if (!process) return 0xFFFFFFFF;
    if (ce::WaitForSingleObject(process, 60000) != ce::WAIT_OBJECT_0) {
      ADD_FAILURE() << "KIRP_MRL did not end";
      return 0xFFFFFFFE;
    }
    ce::DWORD code = 0xFFFFFFFD;
    ce::GetExitCodeProcess(process, &code);
    return code;
  }
  ce::DWORD Run(const std::u16string& line) { return ExitCode(Start(line)); }

  // The host takes the terminal's connection and its identity; the terminal waits for requests.
  void OpenSession() {
    ASSERT_TRUE(host_.Accept()) << host_.Error();
    ASSERT_TRUE(host_.AnswerIdentity()) << host_.Error();
    ASSERT_TRUE(host_.AwaitIdle()) << host_.Error();
  }

  static ce::HWND TransferDialog() { return ce::operate::WaitForWindow(u"Dialog", kTransferCaption, kWindowWaitMs); }

  // The host sends \Temp\data.bin over an original of that name and stops
  // after two of its seven data frames; the terminal has written data and waits.
  void StallInTheMiddleOfAFile(ce::HWND dialog) {
    const vanto::HostFile file{.name = "\\Temp\\data.bin", .content = vanto::Pattern(20000)};
    vanto::DataFaults stall;
    stall.frame = 2;
    stall.faults.cut_after = 10;
    // Sending needs a thread of its own, because the host is held up in the middle of the file
    // while the test operates the dialog. The file and the faults are captured by copy, as this
    // function returns before the task ends.
    sent_ = std::async(std::launch::async, [this, file, stall] {
      std::optional<std::uint16_t> end;
      host_.SendFiles({file}, 0, stall, &end);
      return end;
    });
    // The percent shows once a data frame is written (the display may skip the second one).
    ASSERT_TRUE(WaitUntil([&] {
      const std::u16string percent = ControlText(dialog, 406);
      // Of 20000 bytes, 15 percent is 3000 and 30 percent is 6000, which fits one and two of the
      // seven frames. Either is accepted, because a later write to a field replaces one still in
      // the dialog's mailbox.
      return ControlText(dialog, 402) == u"\\Temp\\data.bin" && (percent == u"15" || percent == u"30");
    }, "the percent of the data frame shows"))
        << ce::Utf16ToUtf8(ControlText(dialog, 402)) << " " << ce::Utf16ToUtf8(ControlText(dialog, 406));
  }

  static std::vector<std::string> WorkingCopies() {
    std::vector<std::string> names;
    for (const auto& name : kirp::FolderNames(u"\\Temp")) {
      // rfind with position 0 tests the prefix alone: a name with "WB" further on does not count.
      if (name.rfind("WB", 0) == 0) names.push_back(name);
    }
    return names;
  }

  kirp::ScratchTerminal terminal_;
  vanto::HostPeer host_;
  std::vector<ce::UniqueHandle> processes_;
  std::future<std::optional<std::uint16_t>> sent_;
};

TEST_F(KirpMrlTest, CancelDuringATransferEndsWith0xF800AndKeepsTheOriginal) {
  ASSERT_TRUE(WriteTestFile("\\Temp\\data.bin", "the original"));
  ce::HANDLE process = Start(kWaitForHost);
  ASSERT_NO_FATAL_FAILURE(OpenSession());
  ce::HWND dialog = TransferDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NO_FATAL_FAILURE(StallInTheMiddleOfAFile(dialog));

  // The click sets the stop flag and leaves the dialog open. The waiting transport takes the flag,
  // the thread ends, and its code becomes the exit code of the process.
  ASSERT_TRUE(ce::operate::Click(dialog, ce::IDCANCEL));
  EXPECT_EQ(ExitCode(process), 0xF800u);
  // The host is closed before the wait, so that a task still busy with the link can finish.
  host_.Close();
  sent_.wait();
  EXPECT_EQ(ReadTestFile("\\Temp\\data.bin"), "the original");
  EXPECT_TRUE(WorkingCopies().empty());
  const auto log = ReadTestFile(kirp::kStatusLogPath);
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("0xf800"), std::string::npos) << *log;
}

TEST_F(KirpMrlTest, ResumeDuringATransferEndsWithALinkErrorAndKeepsTheOriginal) {
  ASSERT_TRUE(WriteTestFile("\\Temp\\data.bin", "the original"));
  ce::HANDLE process = Start(kWaitForHost);
  ASSERT_NO_FATAL_FAILURE(OpenSession());
  ce::HWND dialog = TransferDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NO_FATAL_FAILURE(StallInTheMiddleOfAFile(dialog));

  // The event reaches the main window although the modal dialog is running; its procedure closes
  // the transport under the transfer thread.
  EXPECT_GE(ce::BroadcastPowerEvent(ce::PBT_APMRESUMESUSPEND), 1);
  const ce::DWORD code = ExitCode(process);
  // The low byte is left open, since the closing may be met by one link operation or another:
  // 0xA000 to 0xA0FF pass.
  EXPECT_EQ(code >> 8, 0xA0u) << std::hex << code;
  EXPECT_TRUE(host_.TerminalClosed());
  host_.Close();
  sent_.wait();
  EXPECT_EQ(ReadTestFile("\\Temp\\data.bin"), "the original");
  EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(KirpMrlTest, TimerOneOfTheDialogEndsAWaitThatRunsOut) {
  // Stored before the start, so that the program finds it whenever it reads its settings.
  kirp::StoreNumber(u"RECVWAIT", 1);
  ce::HANDLE process = Start(kWaitForHost);
  ASSERT_NO_FATAL_FAILURE(OpenSession());
  // The host asks nothing more: the receive wait of one second runs out.
  EXPECT_EQ(ExitCode(process), 0x0100u);
  const auto log = ReadTestFile(kirp::kStatusLogPath);
  ASSERT_TRUE(log);
  // The log is searched for a value of its own, 0x108, not for the exit code 0x0100.
  EXPECT_NE(log->find("0x108"), std::string::npos) << *log;
}

TEST_F(KirpMrlTest, ASecondInstanceExitsWith0x0FFFAndLeavesTheFirstAlone) {
  ce::HANDLE first = Start(kWaitForHost);
  ASSERT_NO_FATAL_FAILURE(OpenSession());
  ce::HWND main = ce::operate::WaitForWindow(u"UpDownWClass", u"KIRP", kWindowWaitMs);
  ASSERT_NE(main, nullptr);

  EXPECT_EQ(Run(kWaitForHost), 0x0FFFu);
  // The instance check comes before the command line is looked at, so an empty line opens no
  // dialog here.
  EXPECT_EQ(Run(u""), 0x0FFFu) << "not even the command-line dialog";
  ce::DWORD foreground_pid = 0, first_pid = 0;
  ce::GetWindowThreadProcessId(ce::GetForegroundWindow(), &foreground_pid);
  ce::GetWindowThreadProcessId(main, &first_pid);
  // Processes are compared rather than windows, because the first instance also has its transfer
  // dialog open, and that may be the window in front.
  EXPECT_EQ(foreground_pid, first_pid) << "the first instance is brought forward";

  EXPECT_TRUE(host_.End(0));
  EXPECT_EQ(ExitCode(first), 0u);
}

TEST_F(KirpMrlTest, OfTwoStartsAtTheSameMomentOneRunsAndTheOtherExitsWith0x0FFF) {
  // The outcome depends on how the two processes are scheduled, so the race is run several times.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ce::HANDLE a = Start(kWaitForHost);
    ce::HANDLE b = Start(kWaitForHost);
    // The second to look finds the first one's window and ends at once.
    const ce::HANDLE both[] = {a, b};
    const ce::DWORD first_end = ce::WaitForMultipleObjects(2, both, 0, 20000);
    // The wait returns the index of the process that ended, 0 or 1; a time-out or a failure gives
    // a larger value. The other process is then at 1 - first_end.
    ASSERT_LT(first_end, 2u) << "neither start ended";
    ce::HANDLE ended = both[first_end], running = both[1 - first_end];
    EXPECT_EQ(ExitCode(ended), 0x0FFFu);
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    EXPECT_TRUE(host_.End(0));
    EXPECT_EQ(ExitCode(running), 0u);
    // Ends this round's connection, as the same host accepts the next round's terminal.
    host_.Close();
  }
}

TEST_F(KirpMrlTest, CommandLinesThatCannotBeTakenEndBeforeAnyWindowWork) {
  // The code tells which step refused the line: 0x0F02 is ConvertCommandLine, 0x0F01 the parser.
  // The second line has 29 characters up to the name, 230 in it and 4 after it: 263, over the
  // limit of 255.
  const struct {
    std::u16string line;
    ce::DWORD code;
  } cases[] = {
      {std::u16string(256, u'x'), 0x0F02},
      {u"/Y={LAN,127.0.0.1,} /S \\Temp\\" + std::u16string(230, u'a') + u" \\H\\", 0x0F02},
      {u"/S \\Temp\\caf\u00e9.txt \\H\\", 0x0F02},            // no form in the code page
      {u"/S \\Temp\\\U0001F600.txt \\H\\", 0x0F02},
      {std::u16string(255, u'x'), 0x0F01},                   // taken, then refused by the parser
      {u"/Q \\Temp\\a.txt", 0x0F01},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.line), c.code) << ce::Utf16ToUtf8(c.line);
  }
  // WinMain resets the status log before it converts the line, so this also checks that the reset
  // alone creates no file.
  EXPECT_FALSE(ReadTestFile(kirp::kStatusLogPath)) << "no run, no log";
}

TEST_F(KirpMrlTest, Disp1ShowsTheEndStatusBoxBeforeTheProgramEnds) {
  kirp::StoreNumber(u"DISP", 1);
  ce::HANDLE process = Start(kWaitForHost);
  ASSERT_NO_FATAL_FAILURE(OpenSession());
  EXPECT_TRUE(host_.End(0));

  ce::HWND box = ce::operate::WaitForMessageBox(kWindowWaitMs);
  ASSERT_NE(box, nullptr);
  const auto info = ce::operate::DescribeWindow(box);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, u"End Status");
  bool shows_code = false;
  // The box shows the code as FormatLogHex writes it: 0 becomes four digits. One control with that
  // text is enough.
  for (const auto& c : info->controls) shows_code |= c.text == u"0000";
  EXPECT_TRUE(shows_code) << ce::operate::FormatScreen({*info});
  // The box is modal and comes before EndDialog, so the process must still be running at this
  // point.
  EXPECT_EQ(ce::WaitForSingleObject(process, 0), ce::WAIT_TIMEOUT) << "the program waits for the answer";
  ASSERT_TRUE(ce::operate::Answer(u"OK"));
  EXPECT_EQ(ExitCode(process), 0u);
}

TEST_F(KirpMrlTest, WithoutACommandLineTheDialogAsksForOneAndHelpIsAtHand) {
  ce::HANDLE process = Start(u"");
  ce::HWND dialog = ce::operate::WaitForWindow(u"Dialog", u"Input Command Line", kWindowWaitMs);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ControlText(dialog, 1001), u"/Y={IrDA,,}");
  ASSERT_TRUE(ce::operate::Click(dialog, u"help"));
  ASSERT_TRUE(WaitUntil([] { return ce::HelpViewerRequests().size() == 1; }, "the help viewer is asked"));

  // The operator replaces the preset line and presses Enter.
  ASSERT_TRUE(ce::operate::Click(dialog, 1001));
  Press(ce::VK_END);
  // The preset line /Y={IrDA,,} has 11 characters, and End has put the caret behind the last one.
  // A longer preset needs more presses.
  for (int i = 0; i < 11; ++i) Press(ce::VK_BACK);
  ASSERT_TRUE(WaitUntil([&] { return ControlText(dialog, 1001).empty(); }, "the field is emptied"));
  // The edit is multiline but does not ask for the Enter key, so the line break presses the
  // default button, OK.
  ASSERT_TRUE(ce::operate::Type(std::u16string(kWaitForHost) + u"\n"));
  ASSERT_NO_FATAL_FAILURE(OpenSession());

  ce::HWND transfer = TransferDialog();
  ASSERT_NE(transfer, nullptr);
  ASSERT_TRUE(ce::operate::Click(transfer, u"help"));
  ASSERT_TRUE(WaitUntil([] { return ce::HelpViewerRequests().size() == 2; }, "the help viewer is asked again"));
  // The two dialogs start the viewer under different spellings, peghelp.exe and PegHelp; both must
  // reach the same program with the same page.
  EXPECT_EQ(ce::HelpViewerRequests(),
            (std::vector<std::u16string>{u"file:KiRP.htm#Main_Contents", u"file:KiRP.htm#Main_Contents"}));
  EXPECT_TRUE(host_.End(0));
  EXPECT_EQ(ExitCode(process), 0u);
}

TEST_F(KirpMrlTest, SettingsThatNameALinkWithAnAddressSkipTheDialog) {
  // Lower case on purpose: the device name is matched without regard to case.
  kirp::StoreText(u"DEVNM", u"lan");
  kirp::StoreText(u"ADDR", u"127.0.0.1");
  ce::HANDLE process = Start(u"");
  ASSERT_NO_FATAL_FAILURE(OpenSession());
  // Checked once the session is open: a dialog would have held the program up before it connected.
  EXPECT_EQ(ce::FindWindow(u"Dialog", u"Input Command Line"), nullptr);
  EXPECT_TRUE(host_.End(0));
  EXPECT_EQ(ExitCode(process), 0u);
}

TEST_F(KirpMrlTest, SettingsThatNameNoLinkOfTheTerminalStillAskForALine) {
  kirp::StoreText(u"DEVNM", u"MODEM");
  kirp::StoreText(u"ADDR", u"127.0.0.1");
  // Nobody answers the dialog, so the process is still running when the test ends and the fixture
  // terminates it.
  Start(u"");
  EXPECT_NE(ce::operate::WaitForWindow(u"Dialog", u"Input Command Line", kWindowWaitMs), nullptr);
}

TEST_F(KirpMrlTest, DisplayModeHiddenKeepsBothWindowsOutOfSight) {
  ce::HANDLE process = Start(std::u16string(kWaitForHost) + u" /W");
  ASSERT_NO_FATAL_FAILURE(OpenSession());
  const auto hidden = [](const char16_t* class_name, const char16_t* title) {
    const auto info = ce::operate::DescribeWindow(ce::FindWindow(class_name, title));
    // A window that is not found does not count as hidden; it must exist and be invisible.
    return info && !info->visible;
  };
  // The dialog hides both windows on a message it posts to itself when it opens, so they can be
  // visible for a moment after the session has begun.
  EXPECT_TRUE(WaitUntil([&] { return hidden(u"Dialog", kTransferCaption) && hidden(u"UpDownWClass", u"KIRP"); },
                        "the windows are hidden"));
  EXPECT_TRUE(host_.End(0));
  EXPECT_EQ(ExitCode(process), 0u);
}

}  // namespace
