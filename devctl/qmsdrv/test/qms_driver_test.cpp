// QMS1: in a terminal whose drivers run in this process: requests go from the
// client functions through QmsDrv and jq6xxapi to the stand-ins of LED1:,
// BUZ1: and the keyboard driver, which record what they were asked.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/registry.h"
#include "ce/window.h"
#include "ce/last_error.h"
#include "ce/testing/wait_until.h"
#include "in_process_terminal.h"
#include "qms_client.h"
#include "qms_codes.h"

namespace {

using qms_test::InProcessTerminal;

class QmsDriverTest : public ::testing::Test {
 protected:
  InProcessTerminal term;
  void SetUp() override {
    ASSERT_EQ(term.Started(), 6);  // KBD1:, BUZ1:, LED1:, QVR1:, QMS1: and SCN1:
    InProcessTerminal::TakeRequests(u"LED1:");
    InProcessTerminal::TakeRequests(u"BUZ1:");
  }
  static std::string Led() { return InProcessTerminal::TakeRequests(u"LED1:"); }
  static std::string Buz() { return InProcessTerminal::TakeRequests(u"BUZ1:"); }
};

TEST_F(QmsDriverTest, IndicatorCodesCheckTheirRangesAndDriveLed1) {
  EXPECT_EQ(QMSSetIndicator(1, 1000, 100, 100), 1);
  // The count is the total time divided by one cycle: 1000 / (100 + 100) = 5. The running pattern
  // is stopped first.
  EXPECT_EQ(Led(), "stop 3\nset 1 count 5 on 100 off 100\n");
  EXPECT_EQ(QMSGetIndicator(), 1u) << "LED 1 shows a pattern";

  EXPECT_EQ(QMSSetIndicator(0, 1000, 100, 100), 1);
  EXPECT_EQ(Led(), "stop 3\n") << "LED 0 only stops the pattern";

  // Out of range: nothing reaches the driver, the answer is still TRUE.
  EXPECT_EQ(QMSSetIndicator(4, 1000, 100, 100), 1);
  // The on time has to fit in 255, so 256 is refused, as are LED 4 above and LED 0 for the prepare
  // call below.
  EXPECT_EQ(QMSSetIndicator(1, 1000, 256, 100), 1);
  EXPECT_EQ(QMSPrepareLED(0, 1000, 100, 100), 1);
  EXPECT_EQ(QMSUpdateLED(4), 1);
  EXPECT_EQ(Led(), "");

  // Times near the top of the range: the cycle count cannot wrap.
  EXPECT_EQ(QMSPrepareLED(2, 0xFFFFFFFF, 255, 255), 1);
  EXPECT_EQ(QMSUpdateLED(2), 1);
  // A cycle is 255 + 255 = 510, and 4294967295 / 510 gives 8421504 with 255 left over, which is
  // dropped.
  EXPECT_EQ(Led(), "prepare 2 count 8421504 on 255 off 255\nupdate 2\n");
  EXPECT_NE(InProcessTerminal::Describe(u"LED1:").find("LED 2: blinking"), std::string::npos);
}

TEST_F(QmsDriverTest, BuzzerPlaysItsKindsWithTheirSettings) {
  EXPECT_EQ(QMSPlayBuzzer(4, 1, 1), 1);
  // The frequency 1 and duration 1 passed for kind 4 do not show up in the record.
  EXPECT_EQ(Buz(), "play OemScanend (2700 Hz, 100 ms, volume 2)\n") << "kinds 0..4 use their own tone";
  EXPECT_EQ(QMSPlayBuzzer(5, 2200, 50), 1);
  // For kind 5 the tone goes out as a request of its own before the play request, which then uses
  // it.
  EXPECT_EQ(Buz(), "tone 2200 Hz 50 ms\nplay OemUserdef (2200 Hz, 50 ms, volume 2)\n");
  EXPECT_EQ(QMSPlayBuzzer(5, 0, 50), 1);
  EXPECT_EQ(QMSPlayBuzzer(6, 2000, 50), 1);
  EXPECT_EQ(Buz(), "") << "a user tone without frequency, and kind 6, play nothing";
  // Only the low 16 bits of the kind count, also for the command sent on.
  EXPECT_EQ(QMSPlayBuzzer(0x02000004, 0, 0), 1);
  // 0x02000004 cut to 16 bits is 4, so the result is the same as for kind 4 above.
  EXPECT_EQ(Buz(), "play OemScanend (2700 Hz, 100 ms, volume 2)\n");
  EXPECT_EQ(QMSStopBuzzer(), 1);
  EXPECT_EQ(Buz(), "stop\n");
}

TEST_F(QmsDriverTest, VolumeAndMuteAreSetThenRead) {
  EXPECT_EQ(QMSGetBuzzerVolume(2), 2u) << "the default";
  EXPECT_EQ(QMSSetBuzzerVolume(2, 3), 1);
  EXPECT_EQ(QMSGetBuzzerVolume(2), 3u);
  EXPECT_EQ(QMSSetBuzzerVolume(2, 4), 1);
  EXPECT_EQ(QMSSetBuzzerVolume(2, 0), 1);
  // Three calls leave one line: the volumes accepted here lie within 1..3.
  EXPECT_EQ(Buz(), "volume OemAlarm 3\n") << "volumes 0 and 4 send nothing";
  EXPECT_EQ(QMSGetBuzzerVolume(7), 2u) << "a kind without a name reads as the default";
  // The low 16 bits are 2, whose volume is now 3, yet the answer is the default 2. The whole value
  // counts here, unlike the kind given to QMSPlayBuzzer.
  EXPECT_EQ(QMSGetBuzzerVolume(0x10002), 2u);

  EXPECT_EQ(QMSGetBuzzerMute(2), 0u);
  EXPECT_EQ(QMSSetBuzzerMute(2, 1), 1);
  EXPECT_EQ(QMSGetBuzzerMute(2), 1u);
  EXPECT_EQ(QMSGetBuzzerMute(3), 0u);
  // Drops the mute request from the record, so that the next comparison sees the play requests
  // alone.
  Buz();
  EXPECT_EQ(QMSPlayBuzzer(2, 0, 0), 1);
  EXPECT_EQ(QMSPlayBuzzer(3, 0, 0), 1);
  EXPECT_EQ(Buz(), "play OemWarning (1500 Hz, 300 ms, volume 2)\n") << "the muted kind stays silent";

  EXPECT_EQ(QMSSetBuzzerMute(6, 1), 1);
  // Kind 6 is no sound of its own here but the switch for all sounds, and it can be read back like
  // the others.
  EXPECT_EQ(QMSGetBuzzerMute(6), 1u);
  EXPECT_EQ(QMSPlayBuzzer(3, 0, 0), 1);
  // Kind 3 was never muted itself and played a moment ago, so the general mute comes before the
  // one kept for the kind.
  EXPECT_EQ(Buz(), "mute all\n") << "with all sounds muted no kind plays";
  EXPECT_EQ(QMSSetBuzzerMute(6, 0), 1);
  EXPECT_EQ(QMSSetBuzzerMute(2, 0), 1);
  EXPECT_EQ(QMSGetBuzzerMute(2), 0u);
  EXPECT_EQ(QMSSetBuzzerMute(7, 1), 1);
  // The request for kind 7 leaves no line, while the two unmute requests appear in the order they
  // were made.
  EXPECT_EQ(Buz(), "sound all\nsound OemAlarm\n");
}

TEST_F(QmsDriverTest, InputModesMapToKeyModes) {
  // Both texts are searched for as parts of the keyboard driver's description, so a short text
  // such as "disabled" is enough.
  struct Case {
    std::uint32_t input;
    const char* key_mode;
    const char* mode_key;
  };
  // The numbers do not run in parallel: input 2 is key mode 5, but input 4 is key mode 3. Inputs 0
  // and 1 share key mode 1 and differ in the mode key alone, so reading the input mode back needs
  // both settings.
  const Case cases[] = {{0, "key mode: 1 (1)", "mode key: enabled"},  {1, "key mode: 1 (1)", "mode key: disabled"},
                        {2, "key mode: 5 (hiragana a)", "disabled"},  {3, "key mode: 6 (katakana a)", "disabled"},
                        {4, "key mode: 3 (A)", "disabled"},           {5, "key mode: 4 (a)", "disabled"},
                        {6, "key mode: 7 (P)", "disabled"},           {7, "key mode: 8 (N)", "disabled"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(QMSSetInputChangeButtons(c.input), 1);
    EXPECT_EQ(QMSGetInputChangeButtons(), c.input);
    std::string kbd = InProcessTerminal::Describe(u"KBD1:");
    EXPECT_NE(kbd.find(c.key_mode), std::string::npos) << kbd;
    EXPECT_NE(kbd.find(c.mode_key), std::string::npos) << kbd;
  }
  // 8 is the first value past the table; it answers 0, where the LED codes answer TRUE for a value
  // out of range.
  EXPECT_EQ(QMSSetInputChangeButtons(8), 0);
  // A key mode that stands for no input mode: the query answers FALSE.
  EXPECT_TRUE(InProcessTerminal::Control(u"KBD1:", ce::KBD_CODE_PRESS_MODE_KEY, {2}));
  // 0 is also the number of the first input mode, so a caller cannot tell the two answers apart by
  // the value.
  EXPECT_EQ(QMSGetInputChangeButtons(), 0u);
  // The keyboard driver takes another mode than asked: FALSE, mode key untouched.
  EXPECT_TRUE(InProcessTerminal::Control(u"KBD1:", ce::KBD_CODE_SCRIPT, {ce::KBD_ANSWER_AS, 6}));
  // Input 4 asks for key mode 3, but the scripted keyboard takes 6. That is the key mode of input
  // 3, which the query below returns.
  EXPECT_EQ(QMSSetInputChangeButtons(4), 0);
  EXPECT_EQ(QMSGetInputChangeButtons(), 3u);
}

TEST_F(QmsDriverTest, KeySwitchesPassThroughToTheKeyboardRecord) {
  EXPECT_EQ(QMSSetKeyLock(1), 1);
  EXPECT_EQ(QMSGetKeyLock(), 1u);
  EXPECT_EQ(QMSSetFnButtons(1), 1);
  EXPECT_EQ(QMSGetFnButtons(), 1u);
  EXPECT_EQ(QMSSetKeyModeEnableBitState(0x1A), 1);
  EXPECT_EQ(QMSGetKeyModeEnableBitState(), 0x1Au) << "the keyboard driver took the bits";
  EXPECT_EQ(QMSSetTriggerKeyInterruptState(1), 1);
  EXPECT_EQ(QMSGetTriggerKeyInterruptState(), 1u);
}

TEST_F(QmsDriverTest, AKeyModeRequestThatIsNeverAnsweredGivesUpAndLetsOthersThrough) {
  // With this script the keyboard leaves the request open, so the wait can end by its time limit
  // alone. That limit is counted on the manual clock, which is why the call runs inside
  // WhileClockRuns.
  ASSERT_TRUE(InProcessTerminal::Control(u"KBD1:", ce::KBD_CODE_SCRIPT, {ce::KBD_NEVER, 0}));
  EXPECT_EQ(qms_test::WhileClockRuns(term.Clock(), [] { return QMSSetInputChangeButtons(4); }), 0);
  // The driver answers the abandoned request late; the next request must not
  // take that answer for its own.
  ASSERT_TRUE(InProcessTerminal::Control(u"KBD1:", ce::KBD_CODE_ANSWER_PENDING));
  // The script still leaves requests open, so the late answer to the request for 4 is the one
  // answer that could be mistaken for this one's. Returning 0 shows that it was not.
  EXPECT_EQ(qms_test::WhileClockRuns(term.Clock(), [] { return QMSSetInputChangeButtons(2); }), 0);
  // From here on the keyboard answers again, so the calls below need no moving clock.
  ASSERT_TRUE(InProcessTerminal::Control(u"KBD1:", ce::KBD_CODE_SCRIPT, {ce::KBD_ANSWER, 0}));
  EXPECT_EQ(QMSSetKeyLock(1), 1) << "the mutex was released";
  EXPECT_EQ(QMSSetInputChangeButtons(2), 1);
  EXPECT_EQ(QMSGetInputChangeButtons(), 2u);
}

TEST_F(QmsDriverTest, UnknownCodesAnswerTrueAndShortBuffersAreRefused) {
  ce::UniqueHandle qms(ce::CreateFile(u"QMS1:", 0, 0, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(qms);
  ce::DWORD returned = 0;
  // These codes get no buffers at all and still succeed, so the size checks below belong to the
  // known codes.
  for (ce::DWORD code : {0x0000u, 0x0104u, 0x1007u, 0x2001u}) {
    EXPECT_EQ(ce::DeviceIoControl(qms.get(), code, nullptr, 0, nullptr, 0, &returned), 1) << code;
  }
  struct Case {
    ce::DWORD code;
    ce::DWORD in_size, out_size;
    bool null_in, null_out;
  };
  // Some rows have a buffer that is too short, others a null pointer where data is needed. The
  // indicator appears in both forms: 12 bytes with a pointer, then 16 bytes with null.
  const Case refused[] = {{QMS_CODE_SET_INDICATOR, 12, 0, false, false},
                          {QMS_CODE_SET_INDICATOR, 16, 0, true, false},
                          {QMS_CODE_GET_INDICATOR, 0, 4, false, false},
                          {QMS_CODE_GET_BUZZER_VOLUME, 0, 16, false, false},
                          {QMS_CODE_PLAY_BUZZER, 12, 0, false, false},
                          {QMS_CODE_SET_INPUT_CHANGE_BUTTONS, 0, 0, true, false},
                          {QMS_CODE_GET_KEY_LOCK, 0, 4, false, true},
                          {QMS_CODE_CHECK_CHARGER, 0, 4, false, false},
                          {QMS_CODE_GET_DEVICE_ID_CODE, 0, 64, false, false}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.code);
    // Both vectors are 8 bytes longer than the size passed. That gives a non-null pointer even for
    // size 0, and a write past the stated end changes the 0xCD pattern compared below.
    std::vector<ce::BYTE> in(c.in_size + 8, 0xAB), out(c.out_size + 8, 0xCD);
    EXPECT_EQ(ce::DeviceIoControl(qms.get(), c.code, c.null_in ? nullptr : in.data(), c.in_size,
                                  c.null_out ? nullptr : out.data(), c.out_size, &returned),
              0);
    EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(out, std::vector<ce::BYTE>(c.out_size + 8, 0xCD)) << "the output buffer was touched";
  }
  EXPECT_EQ(Led() + Buz(), "");
  // Read and write do nothing; seek fails.
  char b[4];
  // Starts at 7 so that the 0 expected after the read proves that the count was written.
  ce::DWORD n = 7;
  EXPECT_EQ(ce::ReadFile(qms.get(), b, sizeof b, &n), 1);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ce::SetFilePointer(qms.get(), 0, nullptr, ce::FILE_BEGIN), ce::INVALID_SET_FILE_POINTER);
}

TEST_F(QmsDriverTest, KeepAlivePostsSilentKeysEvery30sWhileInhibited) {
  // The silent presses of key 0 reach this window as its hot key (down, and up
  // with MOD_KEYUP).
  ce::HWND window = ce::CreateWindowEx(0, u"STATIC", u"Keys", ce::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                       nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ce::RegisterHotKey(window, 1, ce::MOD_KEYUP, 0));
  std::vector<ce::LPARAM> seen;
  // Adds the waiting hot-key messages to seen and returns the total so far, not the number of new
  // ones.
  auto take = [&] {
    ce::MSG m;
    while (ce::PeekMessage(&m, window, ce::WM_HOTKEY, ce::WM_HOTKEY, ce::PM_REMOVE)) seen.push_back(m.lParam);
    return seen.size();
  };
  // The thread pauses on the terminal's clock; wait until it does.
  auto settle = [&] {
    // Time moved before the thread has begun its pause would not count towards that pause, so an
    // advance waits for a sleeper first.
    EXPECT_TRUE(ce::test::WaitUntil([&] { return term.Clock().Sleepers() > 0; }, "the thread pauses on the clock"));
  };
  settle();
  term.Clock().Advance(30000);
  settle();
  EXPECT_EQ(take(), 0u) << "no key events while automatic power-off is allowed";

  // Two calls make the inhibit two levels deep. The three enable calls below take it to 1, then 0,
  // and the last one leaves it at 0.
  EXPECT_EQ(QMSAPODisable(), 1);
  EXPECT_EQ(QMSAPODisable(), 1);
  EXPECT_EQ(QMSAPOGet(), 1);
  term.Clock().Advance(30000);
  EXPECT_TRUE(ce::test::WaitUntil([&] { return take() >= 2; }, "the key events come"));
  settle();
  // WM_HOTKEY carries the modifiers in the low word and the key in the high word. Key 0 going down
  // is therefore (0, 0), followed by its release with MOD_KEYUP.
  EXPECT_EQ(seen, (std::vector<ce::LPARAM>{ce::MAKELPARAM(0, 0), ce::MAKELPARAM(ce::MOD_KEYUP, 0)}));
  EXPECT_EQ(QMSAPOEnable(), 1);
  EXPECT_EQ(QMSAPOGet(), 1) << "still one level deep";
  EXPECT_EQ(QMSAPOEnable(), 1);
  EXPECT_EQ(QMSAPOEnable(), 1);
  EXPECT_EQ(QMSAPOGet(), 0) << "never below 0";
  term.Clock().Advance(30000);
  settle();
  // The total is still the 2 from before, so the second 30 s brought no key events.
  EXPECT_EQ(take(), 2u);
  ce::DestroyWindow(window);
}

// jq6xxapi refuses to attach without LED1:, so QmsDrv does not start; the
// open of BUZ1: that the attach had made already is undone.
TEST(QmsDriverStart, WithoutLed1TheDriverDoesNotStartAndLeavesBuz1Closed) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::AddDefaultDriverEntries());
  ce::HKEY builtin = nullptr;
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, ce::kBuiltInDriversKey, ce::KEY_ALL_ACCESS, &builtin), 0);
  // The entry has to go before LoadBuiltInDrivers reads the list.
  ASSERT_EQ(ce::RegDeleteKey(builtin, u"led"), 0);
  ce::RegCloseKey(builtin);
  std::string log;
  ce::DeviceManager manager([&](const std::string& l) { log += l + "\n"; });
  manager.ServeDevices();
  // Two of the usual six are missing: LED1:, whose entry was deleted, and QMS1:, which refuses
  // without it.
  EXPECT_EQ(manager.LoadBuiltInDrivers(), 4) << "KBD1:, BUZ1:, QVR1: and SCN1:";
  EXPECT_NE(log.find("QMS1: the library QmsDrv.dll refused to load"), std::string::npos) << log;
  EXPECT_EQ(ce::CreateFile(u"QMS1:", 0, 0, ce::OPEN_EXISTING, 0), ce::InvalidHandle());
  ce::UniqueHandle buz(ce::CreateFile(u"BUZ1:", 0, 0, ce::OPEN_EXISTING, 0));
  ce::DWORD opens = 0, returned = 0;
  ASSERT_TRUE(ce::DeviceIoControl(buz.get(), ce::STANDIN_CODE_OPENS, nullptr, 0, &opens, sizeof opens, &returned));
  // An open left behind by the failed attach would be counted too and give 2.
  EXPECT_EQ(opens, 1u) << "only this test's own open";
}

}  // namespace
