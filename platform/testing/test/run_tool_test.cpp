// The test support itself: a tool's status and outputs, a time limit, a
// condition that never holds.
#include <gtest/gtest.h>
#include <signal.h>

#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"

namespace {

using ce::test::RunTool;
using ce::test::RunningTool;
using namespace std::chrono_literals;

TEST(RunTool, GivesStatusAndBothOutputsWithTheEnvironmentLaidOver) {
  // B is set but empty, so the shell prints "one-" with nothing after the dash.
  const auto r = RunTool({"/bin/sh", "-c", "echo \"$A-$B\"; echo oops >&2; exit 7"}, {{"A", "one"}, {"B", ""}});
  EXPECT_EQ(r.status, 7);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "one-\n");
  EXPECT_EQ(r.err, "oops\n");
  ::setenv("ORVIK_RUN_TOOL_TEST", "set", 1);
  // The shell's ${NAME-unset} falls back only when the variable is absent, not when it is empty,
  // so this shows that nullopt removes an inherited variable.
  EXPECT_EQ(RunTool({"/bin/sh", "-c", "echo \"${ORVIK_RUN_TOOL_TEST-unset}\""}, {{"ORVIK_RUN_TOOL_TEST", std::nullopt}}).out,
            "unset\n");
}

TEST(RunTool, KillsAToolThatOutlivesItsLimitAndReportsSignals) {
  const auto r = RunTool({"/bin/sleep", "30"}, {}, 50ms);
  EXPECT_TRUE(r.timed_out);
  // A tool ended by a signal reports 128 plus its number, as shells do: 137 for SIGKILL.
  EXPECT_EQ(r.status, 128 + SIGKILL);

  // exec puts sleep in the shell's place, so the signal below reaches the process that is waiting,
  // with no child left behind.
  RunningTool tool({"/bin/sh", "-c", "echo ready; exec sleep 30"});
  // Waiting for the output makes sure the script is under way before it is signalled.
  ASSERT_TRUE(ce::test::WaitUntil([&] { return tool.OutSoFar() == "ready\n"; }, "the tool says it is ready"));
  EXPECT_TRUE(tool.Running());
  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.Wait().status, 128 + SIGTERM);
  EXPECT_FALSE(tool.Running());
}

TEST(RunTool, GivesTheFullExitCodeOfAProgramOfTheSetInItsTerminal) {
  ce::test::TempTerminal term;
  const auto wide = RunTool({"ceprobe", "exit", "0x10001"}, ce::test::InTerminal(term.Root()));
  // A host exit status has only eight bits, so the wide code shows as 255 there and is whole only
  // in code.
  EXPECT_EQ(wide.status, 255) << wide;
  EXPECT_EQ(wide.code, 0x10001u) << wide;
  // The argument after the script becomes its $0, so exit 9 happens only if ORVIK_TERMINAL holds
  // exactly this root.
  const auto narrow = RunTool({"/bin/sh", "-c", "test \"$ORVIK_TERMINAL\" = \"$0\" && exit 9", term.Root().string()},
                              ce::test::InTerminal(term.Root()));
  EXPECT_EQ(narrow.status, 9) << narrow;
  EXPECT_EQ(narrow.code, 9u);
}

TEST(RunTool, ReportsAProgramThatCannotStart) {
  const auto r = RunTool({"/nonexistent/tool"});
  EXPECT_NE(r.status, 0);
}

TEST(WaitUntil, SaysWhatNeverHeld) {
  const auto r = ce::test::WaitUntil([] { return false; }, "the sky falls", 20ms);
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("the sky falls"), std::string::npos);
  // The condition holds on the third call alone, so looking once would not be enough.
  int looks = 0;
  EXPECT_TRUE(ce::test::WaitUntil([&] { return ++looks == 3; }, "the third look"));
}

}  // namespace
