// The client functions against a recording QMS1:: what each sends (code,
// buffer sizes, record words, pre-filled output words), what it makes of the
// driver's answer, and what it returns when QMS1: is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "ce/handle.h"
#include "qms_client.h"
#include "qms_codes.h"
#include "recording_device.h"

namespace {

using qms_test::Bytes;
using qms_test::Recording;
using qms_test::Reply;
using qms_test::WordBytes;

// The wide signed parameter takes both int32 and uint32 results without changing them, so -1
// prints as "-1" and a large unsigned word stays positive.
std::string Str(long long v) { return std::to_string(v); }
std::string Hex(unsigned v) {
  char b[16];
  // A 32-bit value needs at most 10 characters and the NUL, which fits in 16.
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// Put into output words before a call, so that a word the function left alone can be told from one
// it set to 0.
constexpr std::uint32_t kUnset = 0xEEEEEEEE;

Bytes DeviceIdReply(const char* text) {
  // The 96 bytes hold the text twice: one byte per character from offset 0, and two bytes per
  // character, low byte first, from offset 32. The second letter thus lands at offsets 1 and 34.
  // High bytes stay 0 from the fill. The text may have at most 32 characters, or the second copy
  // would run past the end.
  Bytes b(96, 0);
  for (int i = 0; text[i] != '\0'; ++i) {
    b[i] = static_cast<std::uint8_t>(text[i]);
    b[32 + 2 * i] = static_cast<std::uint8_t>(text[i]);
  }
  return b;
}

std::string DeviceId() {
  // Three places more than the 17 the function may fill, so a write beyond the NUL shows up as a
  // lost '#'.
  char16_t text[20];
  for (auto& c : text) c = u'#';
  std::int32_t r = QMSGetDeviceIDCode(text);
  std::string s = Str(r) + " ";
  int i = 0;
  // The bound of 20 ends the loop even if no NUL was written. With 16 letters i stops at 16, and
  // text[17] is then checked for its '#'.
  for (; i < 20 && text[i] != u'\0'; ++i) s += static_cast<char>(text[i]);
  // What follows the NUL stays untouched.
  if (i + 1 < 20 && text[i + 1] != u'#') s += " (written past the NUL)";
  return s;
}

// One case of the table, run both with a recording device and without one. The codes are written
// as plain numbers, so a changed constant in qms_codes.h makes a row fail. The two word lists may
// be shorter than the record, since only the words listed are compared.
struct Row {
  const char* function;
  std::uint32_t code;
  std::uint32_t in_size;
  std::uint32_t out_size;
  std::vector<std::uint32_t> in_words;       // the record words the function fills
  std::vector<std::uint32_t> prefilled;      // output words the function fills before the call
  Reply reply;                               // the driver's answer
  std::function<std::string()> call;
  std::string expect;                        // with the driver's answer
  std::string expect_no_device;              // without QMS1:
};

std::vector<Row> Rows() {
  // An answer that carries a BOOL and no bytes, for setters and plain codes.
  auto result = [](ce::BOOL r) { return Reply{r, {}, {}}; };
  // An answer that also fills the output buffer. The third part of Reply, empty here, is what the
  // QMSSetBackupLife row uses to change the input buffer.
  auto out = [](ce::BOOL r, std::vector<std::uint32_t> w) { return Reply{r, WordBytes(w), {}}; };
  return {
      {"QMSSoftReset", 0x0101, 0, 0, {}, {}, result(1), [] { QMSSoftReset(); return std::string("-"); }, "-", "-"},
      {"QMSPowerOff", 0x0201, 0, 0, {}, {}, result(1), [] { QMSPowerOff(); return std::string("-"); }, "-", "-"},
      {"QMSAPODisable", 0x0301, 0, 0, {}, {}, result(1), [] { return Str(QMSAPODisable()); }, "1", "0"},
      {"QMSAPOEnable", 0x0302, 0, 0, {}, {}, result(1), [] { return Str(QMSAPOEnable()); }, "1", "0"},
      {"QMSAPOGet", 0x0303, 0, 0, {}, {}, result(0), [] { return Str(QMSAPOGet()); }, "0", "0"},
      {"QMSDisablePowerOff", 0x0401, 0, 0, {}, {}, result(1), [] { return Str(QMSDisablePowerOff()); }, "1", "0"},
      {"QMSEnablePowerOff", 0x0402, 0, 0, {}, {}, result(0), [] { return Str(QMSEnablePowerOff()); }, "0", "0"},
      {"QMSGetPowerOff", 0x0403, 0, 0, {}, {}, result(1), [] { return Str(QMSGetPowerOff()); }, "1", "0"},
      {"QMSSetOffMaskTime", 0x0501, 8, 0, {7, 9}, {}, result(1), [] { return Str(QMSSetOffMaskTime(7, 9)); }, "1", "0"},
      {"QMSGetOffMaskTime", 0x0502, 0, 8, {}, {}, out(1, {5, 0}),
       [] {
         // Both words start as kUnset; the row without a device expects them back unchanged.
         std::uint32_t t = kUnset, r = kUnset;
         std::int32_t res = QMSGetOffMaskTime(&t, &r);
         return Str(res) + " " + Hex(t) + " " + Hex(r);
       },
       "1 0x5 0x0", "0 0xeeeeeeee 0xeeeeeeee"},
      {"QMSSetBootableButtons", 0x0601, 4, 0, {0x1800}, {}, result(1),
       [] { return Str(QMSSetBootableButtons(0x1800)); }, "1", "0"},
      {"QMSGetBootableButtons (refused)", 0x0602, 0, 4, {}, {}, out(0, {0x1C00}),
       [] {
         // The driver refuses yet supplies 0x1C00, and the caller's word must still hold kUnset.
         std::uint32_t m = kUnset;
         std::int32_t res = QMSGetBootableButtons(&m);
         return Str(res) + " " + Hex(m);
       },
       "0 0xeeeeeeee", "0 0xeeeeeeee"},
      {"QMSGetBootableButtons", 0x0602, 0, 4, {}, {}, out(1, {0x1C00}),
       [] {
         // The same bytes with a TRUE answer do reach the caller.
         std::uint32_t m = kUnset;
         std::int32_t res = QMSGetBootableButtons(&m);
         return Str(res) + " " + Hex(m);
       },
       "1 0x1c00", "0 0xeeeeeeee"},
      {"QMSSetIndicator", 0x0A01, 16, 0, {1, 1000, 100, 100}, {}, result(1),
       [] { return Str(QMSSetIndicator(1, 1000, 100, 100)); }, "1", "0"},
      {"QMSGetIndicator", 0x0A02, 0, 16, {}, {0}, out(1, {7}), [] { return Str(QMSGetIndicator()); }, "7", "0"},
      {"QMSPrepareLED", 0x0A03, 16, 0, {2, 500, 50, 60}, {}, result(0),
       [] { return Str(QMSPrepareLED(2, 500, 50, 60)); }, "0", "0"},
      {"QMSUpdateLED", 0x0A04, 16, 0, {2, 0, 0, 0}, {}, result(1), [] { return Str(QMSUpdateLED(2)); }, "1", "0"},
      {"QMSCheckCharger", 0x0B01, 0, 8, {}, {5000}, out(1, {5000, 0}), [] { return Str(QMSCheckCharger(5000)); },
       "0", "-1"},
      {"QMSCheckCharger (refused)", 0x0B01, 0, 8, {}, {250}, result(0), [] { return Str(QMSCheckCharger(250)); },
       "-1", "-1"},
      {"QMSCardDetectDisable", 0x0C01, 8, 0, {1}, {}, result(0), [] { return Str(QMSCardDetectDisable(1)); }, "1",
       "1"},
      {"QMSCardDetectEnable", 0x0C02, 8, 0, {0}, {}, result(0), [] { return Str(QMSCardDetectEnable(0)); }, "1", "1"},
      {"QMSCardDetectGet", 0x0C03, 0, 8, {}, {3}, out(1, {3, 1}), [] { return Str(QMSCardDetectGet(3)); }, "1", "0"},
      {"QMSSetFnButtons", 0x0D01, 4, 0, {1}, {}, result(1), [] { return Str(QMSSetFnButtons(1)); }, "1", "0"},
      {"QMSGetFnButtons", 0x0D02, 0, 4, {}, {}, out(1, {1}), [] { return Str(QMSGetFnButtons()); }, "1", "0"},
      {"QMSSetInputChangeButtons", 0x0E01, 4, 0, {8}, {}, result(0),
       [] { return Str(QMSSetInputChangeButtons(8)); }, "0", "0"},
      {"QMSGetInputChangeButtons", 0x0E02, 0, 4, {}, {}, out(1, {4}), [] { return Str(QMSGetInputChangeButtons()); },
       "4", "0"},
      {"QMSGetInputChangeButtons (refused)", 0x0E02, 0, 4, {}, {}, out(0, {4}),
       [] { return Str(QMSGetInputChangeButtons()); }, "0", "0"},
      {"QMSSetKeyLock", 0x0F01, 4, 0, {1}, {}, result(1), [] { return Str(QMSSetKeyLock(1)); }, "1", "0"},
      {"QMSGetKeyLock", 0x0F02, 0, 4, {}, {}, out(1, {1}), [] { return Str(QMSGetKeyLock()); }, "1", "0"},
      {"QMSPlayBuzzer", 0x1001, 20, 0, {5, 2000, 100, 0, 0}, {}, result(0),
       [] { return Str(QMSPlayBuzzer(5, 2000, 100)); }, "1", "1"},
      {"QMSStopBuzzer", 0x1002, 0, 0, {}, {}, result(0), [] { return Str(QMSStopBuzzer()); }, "1", "1"},
      {"QMSSetBuzzerVolume", 0x1003, 20, 0, {4, 0, 0, 3, 0}, {}, result(1),
       [] { return Str(QMSSetBuzzerVolume(4, 3)); }, "1", "1"},
      {"QMSGetBuzzerVolume", 0x1004, 0, 20, {}, {4}, out(1, {4, 0, 0, 3, 0}),
       [] { return Str(QMSGetBuzzerVolume(4)); }, "3", "0"},
      {"QMSSetBuzzerMute", 0x1005, 20, 0, {6, 0, 0, 0, 1}, {}, result(1), [] { return Str(QMSSetBuzzerMute(6, 1)); },
       "1", "1"},
      {"QMSGetBuzzerMute", 0x1006, 0, 20, {}, {2}, out(1, {2, 0, 0, 0, 1}), [] { return Str(QMSGetBuzzerMute(2)); },
       "1", "0"},
      {"QMSSetCPUMode", 0x1101, 12, 0, {700, 0, 0}, {}, result(1), [] { return Str(QMSSetCPUMode(700)); }, "1", "1"},
      {"QMSGetCPUMode", 0x1102, 0, 12, {}, {}, out(1, {1024}),
       [] {
         // Here the missing device must turn the preset word into 0, so "1 0" is expected and not
         // the preset value.
         std::uint32_t m = kUnset;
         std::int32_t res = QMSGetCPUMode(&m);
         return Str(res) + " " + Str(m);
       },
       "1 1024", "1 0"},
      {"QMSSet180Rotate", 0x1201, 4, 0, {1}, {}, result(1), [] { return Str(QMSSet180Rotate(1)); }, "1", "1"},
      {"QMSGet180Rotate", 0x1202, 0, 4, {}, {}, out(1, {1}), [] { return Str(QMSGet180Rotate()); }, "1", "0"},
      {"QMSGetDeviceIDCode", 0x1301, 0, 96, {}, {}, Reply{1, DeviceIdReply("ABCDEFGHIJKLMNOP"), {}}, DeviceId,
       "1 ABCDEFGHIJKLMNOP", "1 "},
      {"QMSGetDeviceIDCode (no NUL in time)", 0x1301, 0, 96, {}, {},
       Reply{1, DeviceIdReply("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), {}}, DeviceId, "1 ABCDEFGHIJKLMNOP", "1 "},
      {"QMSGetUserIDCode", 0x1302, 0, 2, {}, {}, Reply{1, Bytes{0x34, 0x12}, {}},
       [] {
         // The reply bytes 0x34, 0x12 read as 0x1234, low byte first. Without the device the
         // preset 0xEEEE must become 0.
         std::uint16_t c = 0xEEEE;
         std::int32_t res = QMSGetUserIDCode(&c);
         return Str(res) + " " + Hex(c);
       },
       "1 0x1234", "1 0x0"},
      {"QMSGetBackupLife", 0x1401, 0, 4, {}, {}, out(1, {2}), [] { return Str(QMSGetBackupLife()); }, "2", "0"},
      {"QMSSetBackupLife", 0x1402, 4, 0, {1}, {}, Reply{1, {}, WordBytes({2})}, [] { return Str(QMSSetBackupLife(1)); },
       "2", "1"},
      {"QMSGetKeyModeEnableBitState", 0x1801, 0, 4, {}, {}, out(1, {0x1F}),
       [] { return Str(QMSGetKeyModeEnableBitState()); }, "31", "0"},
      {"QMSSetKeyModeEnableBitState", 0x1802, 4, 0, {0x1F}, {}, result(1),
       [] { return Str(QMSSetKeyModeEnableBitState(0x1F)); }, "1", "0"},
      {"QMSGetTriggerKeyInterruptState", 0x1901, 0, 4, {}, {}, out(1, {1}),
       [] { return Str(QMSGetTriggerKeyInterruptState()); }, "1", "0"},
      {"QMSSetTriggerKeyInterruptState", 0x1902, 4, 0, {0}, {}, result(1),
       [] { return Str(QMSSetTriggerKeyInterruptState(0)); }, "1", "0"},
  };
}

class QmsClientTest : public ::testing::Test {
 protected:
  // Takes the recording away after each test, also after one that stopped at a failed ASSERT, so
  // the next does not inherit it.
  void TearDown() override { qms_test::ServeRecording(u"QMS", nullptr); }
};

TEST_F(QmsClientTest, EveryFunctionSendsItsCodeAndRecordAndReadsTheAnswer) {
  std::vector<std::uint32_t> codes_seen;
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.function);
    // A new recording for each row starts the open, close and request counts from zero.
    auto rec = std::make_shared<Recording>();
    rec->reply = row.reply;
    qms_test::ServeRecording(u"QMS", rec);
    // Counted just before the call, so that the difference afterwards belongs to this one
    // function.
    const std::size_t handles_before = ce::OpenHandleCount();

    EXPECT_EQ(row.call(), row.expect);

    EXPECT_EQ(ce::OpenHandleCount(), handles_before) << "the handle stays open";
    // The recording's counters and requests are read under its lock, which is taken after the call
    // has finished.
    std::lock_guard g(rec->lock);
    EXPECT_EQ(rec->opens, 1);
    EXPECT_EQ(rec->closes, 1);
    // This has to be an ASSERT, because requests[0] is read next and would not exist if nothing
    // had been sent.
    ASSERT_EQ(rec->requests.size(), 1u);
    const auto& req = rec->requests[0];
    EXPECT_EQ(req.code, row.code);
    EXPECT_EQ(req.in_size, row.in_size);
    EXPECT_EQ(req.out_size, row.out_size);
    // Compares the bytes recorded with the size expected, apart from the size the function claimed
    // above. A null buffer sent with the right size would fail here.
    EXPECT_EQ(req.in.size(), row.in_size) << "input buffer null or of another size";
    EXPECT_EQ(req.out.size(), row.out_size) << "output buffer null or of another size";
    Bytes want_in = WordBytes(row.in_words);
    // Guards the range below, which would run past the recorded bytes if the expected words were
    // longer.
    ASSERT_LE(want_in.size(), req.in.size());
    // Compares the leading bytes: for QMSCardDetectDisable the list {1} covers 4 of the 8 bytes
    // sent.
    EXPECT_EQ(Bytes(req.in.begin(), req.in.begin() + want_in.size()), want_in);
    Bytes want_pre = WordBytes(row.prefilled);
    ASSERT_LE(want_pre.size(), req.out.size());
    // The output bytes are those from before the driver's answer. QMSGetIndicator shows this: the
    // word expected here is 0, although the reply puts 7 there. An empty list checks nothing
    // beyond the size.
    EXPECT_EQ(Bytes(req.out.begin(), req.out.begin() + want_pre.size()), want_pre);
    codes_seen.push_back(req.code);
  }
  // Every code of the table has its function.
  for (const auto& c : kQmsCodes) {
    // Adding a code to kQmsCodes without a row that sends it fails here and prints the code's
    // name.
    EXPECT_NE(std::find(codes_seen.begin(), codes_seen.end(), c.code), codes_seen.end()) << c.name;
  }
}

TEST_F(QmsClientTest, WithoutTheDeviceEveryFunctionGivesItsNoDeviceValue) {
  // Set here explicitly, so the test does not rest on what ran before it.
  qms_test::ServeRecording(u"QMS", nullptr);
  const std::size_t handles_before = ce::OpenHandleCount();
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.function);
    // The driver answers in the rows play no part here; for example QMSCheckCharger must give -1,
    // and QMSSetBackupLife(1) its own 1.
    EXPECT_EQ(row.call(), row.expect_no_device);
  }
  // One count over all rows is enough, since a handle left by any of them would raise the total.
  EXPECT_EQ(ce::OpenHandleCount(), handles_before);
}

TEST_F(QmsClientTest, CallsFromManyThreadsEachUseTheirOwnOpen) {
  auto rec = std::make_shared<Recording>();
  // One answer serves every request, so each thread must read 3 whatever the order of the calls.
  rec->reply = Reply{1, WordBytes({3}), {}};
  qms_test::ServeRecording(u"QMS", rec);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Nothing is captured: the function finds the device by name, as separate callers would.
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) EXPECT_EQ(QMSGetKeyLock(), 3u);
    });
  }
  // All threads must have ended before the totals are read, or calls still running would be
  // missed.
  for (auto& t : threads) t.join();
  std::lock_guard g(rec->lock);
  // 8 threads with 50 calls each make 400 opens. A handle shared or kept between calls would give
  // a lower number.
  EXPECT_EQ(rec->opens, 400);
  EXPECT_EQ(rec->closes, 400);
}

}  // namespace
