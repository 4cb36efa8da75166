// `termsim serial-link` as an operator runs it: two terminals, COM1 of each
// joined while the tool runs, taken down on an interrupt.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "ce/file.h"
#include "ce/serial.h"
#include "ce/terminal.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"

namespace {

// Makes the given terminal the current one first, since the name COM1: carries no terminal of its
// own. The current terminal stays changed afterwards, yet a handle opened earlier keeps its own
// port: the test still uses port_a after opening port_b.
ce::HANDLE OpenCom1(const std::filesystem::path& terminal) {
  ce::Terminal::SetCurrent(terminal);
  return ce::CreateFile(u"COM1:", ce::GENERIC_READ | ce::GENERIC_WRITE, 0, ce::OPEN_EXISTING, 0);
}

TEST(SerialLinkCommand, JoinsComOneOfTwoTerminalsUntilInterrupted) {
  ce::test::TempTerminal a;
  ce::test::TempTerminal b;
  ce::test::RunningTool tool({"termsim", "serial-link", a.Root().string(), b.Root().string(), "--rate", "0"},
                            ce::test::InTerminal(a.Root()));
  ASSERT_TRUE(tool.Started());
  // The tool joins the ports in its own time, so neither is opened until both configurations show
  // com1.
  ASSERT_TRUE(ce::test::WaitUntil(
      [&] { return ce::Terminal(a.Root()).Conf().Get("com1") && ce::Terminal(b.Root()).Conf().Get("com1"); },
      "both terminals have their COM1 joined"))
      << tool.ErrSoFar();

  ce::HANDLE port_a = OpenCom1(a.Root());
  ce::HANDLE port_b = OpenCom1(b.Root());
  ASSERT_TRUE(ce::IsValidHandle(port_a) && ce::IsValidHandle(port_b));
  ce::DWORD status = 0;
  ASSERT_TRUE(ce::GetCommModemStatus(port_a, &status));
  EXPECT_EQ(status, ce::MS_RLSD_ON | ce::MS_DSR_ON | ce::MS_CTS_ON);
  const char hello[] = "hello";
  ce::DWORD n = 0;
  // Five bytes leave out the array's terminating zero, so the string compared below is built from
  // the count read.
  ASSERT_TRUE(ce::WriteFile(port_a, hello, 5, &n));
  // The third field is the constant part of the read timeout: 0 * 5 + 5000 gives 5000 ms, so a
  // broken link fails the test instead of hanging it.
  ce::COMMTIMEOUTS t{0, 0, 5000, 0, 0};
  ce::SetCommTimeouts(port_b, &t);
  char got[5] = {};
  ASSERT_TRUE(ce::ReadFile(port_b, got, 5, &n));
  EXPECT_EQ(std::string(got, n), "hello");

  tool.Signal(SIGINT);
  // Waiting for the tool to end comes before the checks below, which look at what it took down.
  // port_a stays open throughout, to show that an open port sees its lines drop.
  const auto ended = tool.Wait();
  EXPECT_EQ(ended.status, 0) << ended;
  ASSERT_TRUE(ce::GetCommModemStatus(port_a, &status));
  EXPECT_EQ(status, 0u) << "the cable is out";
  EXPECT_FALSE(ce::Terminal(a.Root()).Conf().Get("com1"));
  EXPECT_FALSE(ce::Terminal(b.Root()).Conf().Get("com1.lines"));
  ce::CloseHandle(port_a);
  ce::CloseHandle(port_b);
}

}  // namespace
