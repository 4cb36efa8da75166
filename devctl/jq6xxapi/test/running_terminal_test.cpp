// A running terminal: termsim starts its device host, and this process (and
// others) reach QMS1:, LED1:, BUZ1: and the keyboard driver through the device
// client, as programs do.
#include <signal.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "ce/file.h"
#include "ce/process.h"
#include "ce/standin_devices.h"
#include "ce/terminal.h"
#include "ce/testing/device_control.h"
#include "ce/testing/temp_terminal.h"
#include "qms_client.h"

namespace {

std::string Termsim(const std::vector<std::string>& args, int* status = nullptr) {
  std::string cmd = (ce::ProgramDir() / "termsim").string();
  for (const auto& a : args) cmd += " '" + a + "'";
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  char buf[512];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  int rc = p ? ::pclose(p) : -1;
  if (status) *status = WEXITSTATUS(rc);
  return out;
}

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
  int Requester(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(ce::ProgramDir() / "key_mode_requester").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return ce::SpawnInTerminal(term.Root(), argv);
  }
  static int ExitOf(int pid) {
    auto code = ce::WaitFullExitCode(pid);
    return code ? static_cast<int>(*code) : -1;
  }
};

TEST_F(RunningTerminalTest, LedAndBuzzerThroughQms1AreSeenOnTheTerminal) {
  EXPECT_NE(Termsim({"status", dir}).find("QMS1:"), std::string::npos);
  EXPECT_EQ(QMSSetIndicator(2, 100000, 100, 100), 1);
  EXPECT_EQ(QMSGetIndicator(), 2u);
  EXPECT_EQ(QMSPlayBuzzer(4, 0, 0), 1);
  EXPECT_EQ(QMSSetBuzzerVolume(1, 1), 1);
  EXPECT_EQ(QMSGetBuzzerVolume(1), 1u);
  EXPECT_EQ(QMSSetInputChangeButtons(4), 1);
  const std::string seen = Termsim({"devices", dir});
  EXPECT_TRUE(Contains(seen, "LED 2: blinking (on 100 ms, off 100 ms, 500 times)")) << seen;
  EXPECT_TRUE(Contains(seen, "LED 1: off")) << seen;
  EXPECT_TRUE(Contains(seen, "last sound OemScanend (2700 Hz, 100 ms, volume 2)")) << seen;
  EXPECT_TRUE(Contains(seen, "OemClick: volume 1")) << seen;
  EXPECT_TRUE(Contains(seen, "key mode: 3 (A)")) << seen;
  // Diagnosis by hand: both buffers come back.
  const std::string ioctl = Termsim({"ioctl", dir, "QMS1:", "QMS_CODE_GET_BUZZER_VOLUME", "", "0100000000000000000000000000000000000000"});
  EXPECT_TRUE(Contains(ioctl, "result: TRUE")) << ioctl;
  EXPECT_TRUE(Contains(ioctl, "out: 01 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00")) << ioctl;
  const std::string bad = Termsim({"ioctl", dir, "QMS1:", "QMS_CODE_SET_INDICATOR", "01"});
  EXPECT_TRUE(Contains(bad, "result: FALSE (error 87)")) << bad;
}

TEST_F(RunningTerminalTest, WithoutTheHostNoDeviceRunsAndCallsGiveTheirNoDeviceValues) {
  Termsim({"stop", dir});
  EXPECT_TRUE(Contains(Termsim({"status", dir}), "not running"));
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
  int a = Requester({"3", "40"});
  int b = Requester({"5", "40"});
  EXPECT_EQ(ExitOf(a), 0);
  EXPECT_EQ(ExitOf(b), 0);
  const std::string kbd = Control(u"KBD1:", ce::STANDIN_CODE_DESCRIBE);
  EXPECT_TRUE(Contains(kbd, "key mode: 3") || Contains(kbd, "key mode: 5")) << kbd;
}

TEST_F(RunningTerminalTest, AHolderKilledMidRequestDoesNotBlockTheNext) {
  ASSERT_NE(Control(u"KBD1:", ce::KBD_CODE_SCRIPT, {ce::KBD_NEVER, 0}), "refused");
  Control(u"KBD1:", ce::STANDIN_CODE_CLEAR_REQUESTS);
  int holder = Requester({"3"});
  // Wait until its request has reached the keyboard driver, then kill it.
  for (int i = 0; i < 10000; ++i) {
    if (Contains(Control(u"KBD1:", ce::STANDIN_CODE_REQUESTS), "left unanswered")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(Contains(Control(u"KBD1:", ce::STANDIN_CODE_REQUESTS), "left unanswered"));
  ::kill(holder, SIGKILL);
  ExitOf(holder);
  ASSERT_NE(Control(u"KBD1:", ce::KBD_CODE_SCRIPT, {ce::KBD_ANSWER, 0}), "refused");
  EXPECT_EQ(ExitOf(Requester({"4"})), 0);
  EXPECT_TRUE(Contains(Control(u"KBD1:", ce::STANDIN_CODE_DESCRIBE), "key mode: 4 (a)"));
}

}  // namespace
