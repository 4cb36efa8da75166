// The close request, as the host's SIGTERM and SIGINT bring it to a program
// of the set: a window program's main window is closed as by its close
// button, a program that takes the request itself gets it, and a program
// without either ends as a console program stopped with Ctrl+C.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "ce/process.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"

namespace {

TEST(CloseRequest, SigtermAndSigintCloseAProgramAsItWouldCloseOnTheTerminal) {
  struct Case {
    const char* probe;
    int signal;
    int status;  // as a host shell sees it
    const char* said;
  };
  const Case cases[] = {
      {"window", SIGTERM, 0x51, "closed"},
      {"window", SIGINT, 0x51, "closed"},
      {"own-close", SIGTERM, 0x52, "asked"},
      {"console", SIGINT, 255, "ready"},  // 0xC000013A does not fit 8 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.probe) + " " + std::to_string(c.signal));
    ce::test::TempTerminal terminal;
    ce::test::RunningTool probe({"ceprobe", c.probe}, {{"ORVIK_TERMINAL", terminal.Root().string()}});
    ASSERT_TRUE(ce::test::WaitUntil([&] { return probe.OutSoFar().find("ready") != std::string::npos; },
                                    "the probe runs"));
    probe.Signal(c.signal);
    const auto result = probe.Wait(std::chrono::seconds(30));
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, c.status) << result;
    EXPECT_NE(result.out.find(c.said), std::string::npos) << result;
  }
}

}  // namespace
