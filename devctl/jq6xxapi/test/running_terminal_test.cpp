// A running terminal: termsim starts its device host, and this process (and
// others) reach QMS1:, LED1:, BUZ1: and the keyboard driver through the device
// client, as programs do.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "ce/file.h"
#include "ce/standin_devices.h"
#include "ce/terminal.h"
#include "ce/testing/device_control.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "qms_client.h"

namespace {

using ce::test::RunningTool;

// The terminal tool; both outputs in one text.
std::string Termsim(const std::vector<std::string>& args, int* status = nullptr) {
  std::vector<std::string> argv{"termsim"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = ce::test::RunTool(argv);
  if (status) *status = r.status;
  return r.out + r.err;
}

// Each test gets its own terminal directory with a freshly started host. TearDown stops the host
// even when a test has failed part way.
class RunningTerminalTest : public ::testing::Test {
 protected:
  ce::test::TempTerminal term;
  std::string dir = term.Root().string();
  void SetUp() override {
    int rc = 0;
    Termsim({"init", dir}, &rc);
    ASSERT_EQ(rc, 0);
    std::string out = Termsim({"start", dir}, &rc);
    ASSERT_EQ(rc, 0) << out;
  }
  void TearDown() override { Termsim({"stop", dir}); }

  static std::string Control(const char16_t* device, ce::DWORD code, std::vector<ce::DWORD> in = {}) {
    return ce::test::DeviceControl(device, code, in);
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  // The key-mode requester program, started in the terminal.
  std::unique_ptr<RunningTool> Requester(const std::vector<std::string>& args) {
    // The arguments are MODE and an optional TIMES: {"3", "40"} asks for key mode 3 forty times in
    // one process.
    std::vector<std::string> argv{"key_mode_requester"};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<RunningTool>(argv, ce::test::InTerminal(term.Root()));
  }
  static int ExitOf(RunningTool& tool) {
    const auto r = tool.Wait();
    // -1 keeps a time-out apart from the program's own exit codes 0, 1 and 2.
    return r.timed_out ? -1 : static_cast<int>(r.code);
  }
};

TEST_F(RunningTerminalTest, LedAndBuzzerThroughQms1AreSeenOnTheTerminal) {
  EXPECT_NE(Termsim({"status", dir}).find("QMS1:"), std::string::npos);
  // 100000 ms at 100 on and 100 off is 500 cycles, the count expected in the device listing below.
  EXPECT_EQ(QMSSetIndicator(2, 100000, 100, 100), 1);
  EXPECT_EQ(QMSGetIndicator(), 2u);
  EXPECT_EQ(QMSPlayBuzzer(4, 0, 0), 1);
  // Changes kind 1 alone: the listing below still has the sound played before, kind 4, at volume
  // 2.
  EXPECT_EQ(QMSSetBuzzerVolume(1, 1), 1);
  EXPECT_EQ(QMSGetBuzzerVolume(1), 1u);
  // The button value and the key mode are different numbers: 4 here is expected as key mode 3 (A)
  // below.
  EXPECT_EQ(QMSSetInputChangeButtons(4), 1);
  const std::string seen = Termsim({"devices", dir});
  EXPECT_TRUE(Contains(seen, "LED 2: blinking (on 100 ms, off 100 ms, 500 times)")) << seen;
  EXPECT_TRUE(Contains(seen, "LED 1: off")) << seen;
  EXPECT_TRUE(Contains(seen, "last sound OemScanend (2700 Hz, 100 ms, volume 2)")) << seen;
  EXPECT_TRUE(Contains(seen, "OemClick: volume 1")) << seen;
  EXPECT_TRUE(Contains(seen, "key mode: 3 (A)")) << seen;
  // Diagnosis by hand: both buffers come back.
  const std::string ioctl = Termsim({"ioctl", dir, "QMS1:", "QMS_CODE_GET_BUZZER_VOLUME", "", "0100000000000000000000000000000000000000"});
  // The 20 bytes are given as the output buffer, with kind 1 in the first word; the volume 1 set
  // above comes back at byte 12.
  EXPECT_TRUE(Contains(ioctl, "result: TRUE")) << ioctl;
  EXPECT_TRUE(Contains(ioctl, "out: 01 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00")) << ioctl;
  // A single byte is too short for the indicator's record, so the call is to fail with error 87,
  // invalid parameter.
  const std::string bad = Termsim({"ioctl", dir, "QMS1:", "QMS_CODE_SET_INDICATOR", "01"});
  EXPECT_TRUE(Contains(bad, "result: FALSE (error 87)")) << bad;
}

TEST_F(RunningTerminalTest, WithoutTheHostNoDeviceRunsAndCallsGiveTheirNoDeviceValues) {
  Termsim({"stop", dir});
  EXPECT_TRUE(Contains(Termsim({"status", dir}), "not running"));
  // Each call has its own value for a missing device. QMSPlayBuzzer still gives 1, so its result
  // does not prove that a sound was played.
  EXPECT_EQ(QMSCheckCharger(200), -1);
  EXPECT_EQ(QMSGetIndicator(), 0u);
  EXPECT_EQ(QMSPlayBuzzer(4, 0, 0), 1);
  // A host started again is found by the same process.
  int rc = 0;
  Termsim({"start", dir}, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(QMSSetIndicator(1, 1000, 100, 100), 1);
  EXPECT_EQ(QMSGetIndicator(), 1u);
}

TEST_F(RunningTerminalTest, KeyModeRequestsFromTwoProcessesAreTakenOneAtATime) {
  // Exit code 0 needs all forty replies to carry the process's own mode. If the two handshakes
  // mixed, one side could read the other's mode, SetKeyMode would return 0 and the program would
  // exit with 1.
  auto a = Requester({"3", "40"});
  auto b = Requester({"5", "40"});
  EXPECT_EQ(ExitOf(*a), 0);
  EXPECT_EQ(ExitOf(*b), 0);
  const std::string kbd = Control(u"KBD1:", ce::STANDIN_CODE_DESCRIBE);
  // Either process may finish last, so both modes are accepted.
  EXPECT_TRUE(Contains(kbd, "key mode: 3") || Contains(kbd, "key mode: 5")) << kbd;
}

TEST_F(RunningTerminalTest, AHolderKilledMidRequestDoesNotBlockTheNext) {
  // With the driver told never to answer, the requester stays in its wait of up to 5000 ms while
  // holding the key-mode mutex.
  ASSERT_NE(Control(u"KBD1:", ce::KBD_CODE_SCRIPT, {ce::KBD_NEVER, 0}), "refused");
  // Clears earlier entries, so that "left unanswered" below can only come from this holder's
  // request.
  Control(u"KBD1:", ce::STANDIN_CODE_CLEAR_REQUESTS);
  auto holder = Requester({"3"});
  // Wait until its request has reached the keyboard driver, then kill it.
  ASSERT_TRUE(ce::test::WaitUntil([&] { return Contains(Control(u"KBD1:", ce::STANDIN_CODE_REQUESTS), "left unanswered"); },
                                  "the request reaches the keyboard driver"));
  holder->Signal(SIGKILL);
  // Only waits until the killed process is gone; its exit code does not matter.
  ExitOf(*holder);
  // The driver has to answer again before the next request, or that one would fail for lack of a
  // reply.
  ASSERT_NE(Control(u"KBD1:", ce::KBD_CODE_SCRIPT, {ce::KBD_ANSWER, 0}), "refused");
  // The new process finds the mutex abandoned, which Request accepts as ownership, so its
  // handshake goes through and the mode becomes 4.
  EXPECT_EQ(ExitOf(*Requester({"4"})), 0);
  EXPECT_TRUE(Contains(Control(u"KBD1:", ce::STANDIN_CODE_DESCRIBE), "key mode: 4 (a)"));
}

}  // namespace
