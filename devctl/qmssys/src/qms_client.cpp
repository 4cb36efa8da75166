/*
 * Calls a device driver through small stack records, with one QmsDevice per call that opens the
 * device in its constructor and closes it in its destructor. A setter passes its record as the
 * input buffer, while a query passes a zeroed or prefilled record as the output buffer and reads
 * the answer from the same memory. The helpers in the unnamed namespaces hold the common patterns,
 * and functions that fit none of them are written out. They differ mainly in what they make of
 * failure: some hand back the driver's BOOL, some the reply word, and some a fixed 1.
 */
#include "qms_client.h"

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "qms_codes.h"
#include "qms_records.h"

namespace {

using ce::BOOL;
using ce::DWORD;

// One open of QMS1: for one call; closed when the call ends.
class QmsDevice {
 public:
  // A failed open is not reported here, so callers test Opened() before using Control().
  explicit QmsDevice(DWORD attributes) : handle_(ce::CreateFile(u"QMS1:", 0, 0, ce::OPEN_EXISTING, attributes)) {}
  // A copy would hold the same handle and close it a second time.
  QmsDevice(const QmsDevice&) = delete;
  QmsDevice& operator=(const QmsDevice&) = delete;
  ~QmsDevice() {
    if (Opened()) ce::CloseHandle(handle_);
  }

  bool Opened() const { return ce::IsValidHandle(handle_); }

  // The returned byte count is not passed on. Callers therefore give an output buffer a known
  // starting value, which stays in whatever words the driver does not write.
  BOOL Control(DWORD code, void* in = nullptr, DWORD in_size = 0, void* out = nullptr, DWORD out_size = 0) {
    DWORD returned = 0;
    return ce::DeviceIoControl(handle_, code, in, in_size, out, out_size, &returned);
  }

 private:
  ce::HANDLE handle_;
};

// Used by most functions; the Fn, input-change, key-lock, key-mode and trigger-key functions pass
// 0 instead.
constexpr DWORD kNormal = ce::FILE_ATTRIBUTE_NORMAL;

// A code without records whose result is the function's value (0 without QMS1:).
std::int32_t ResultOf(DWORD code) {
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return 0;
  // A FALSE answer and a device that did not open both give 0, so the caller cannot tell them
  // apart.
  return qms.Control(code);
}

// A setter of one u32 whose result is the function's value.
std::int32_t SetWord(DWORD code, std::uint32_t value, DWORD attributes) {
  QmsDevice qms(attributes);
  if (!qms.Opened()) return 0;
  return qms.Control(code, &value, sizeof value);
}

// A query of one u32: the reply when the driver answered TRUE, else 0.
std::uint32_t GetWord(DWORD code, DWORD attributes) {
  QmsDevice qms(attributes);
  if (!qms.Opened()) return 0;
  std::uint32_t value = 0;
  // The BOOL decides, not the buffer: a refused query that still wrote 4 gives 0.
  return qms.Control(code, nullptr, 0, &value, sizeof value) ? value : 0;
}

// A query of one u32 whose reply is the value whatever the result (0 without
// QMS1:).
std::uint32_t ReplyWord(DWORD code) {
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return 0;
  std::uint32_t value = 0;
  // The result is ignored on purpose of the contract above, so the zero set beforehand is what a
  // silent driver yields.
  qms.Control(code, nullptr, 0, &value, sizeof value);
  return value;
}

// A request whose outcome the function does not report (it returns 1 either way).
template <class Record>
std::int32_t SendAlwaysOne(DWORD code, Record record) {
  QmsDevice qms(kNormal);
  // The record's type sets the size sent: 4 bytes for a plain u32, 8 for a card record, 12 for a
  // CPU mode record and 20 for a buzzer record.
  if (qms.Opened()) qms.Control(code, &record, sizeof record);
  return 1;
}

// A buzzer query: the record goes out with its kind and comes back answered.
QmsBuzzerRecord AskBuzzer(DWORD code, std::uint32_t kind, bool* opened) {
  QmsBuzzerRecord record{};
  record.kind = kind;
  QmsDevice qms(kNormal);
  *opened = qms.Opened();
  // The driver finds the kind in the output buffer; no input buffer is sent. The record must
  // therefore be filled before this call.
  if (*opened) qms.Control(code, nullptr, 0, &record, sizeof record);
  return record;
}

}  // namespace

extern "C" {

void QMSSoftReset() {
  QmsDevice qms(kNormal);
  if (qms.Opened()) qms.Control(QMS_CODE_SOFT_RESET);
}

void QMSPowerOff() {
  QmsDevice qms(kNormal);
  if (qms.Opened()) qms.Control(QMS_CODE_POWER_OFF);
}

std::int32_t QMSAPODisable() { return ResultOf(QMS_CODE_APO_DISABLE); }
std::int32_t QMSAPOEnable() { return ResultOf(QMS_CODE_APO_ENABLE); }
std::int32_t QMSAPOGet() { return ResultOf(QMS_CODE_APO_GET); }
std::int32_t QMSDisablePowerOff() { return ResultOf(QMS_CODE_DISABLE_POWER_OFF); }
std::int32_t QMSEnablePowerOff() { return ResultOf(QMS_CODE_ENABLE_POWER_OFF); }
std::int32_t QMSGetPowerOff() { return ResultOf(QMS_CODE_GET_POWER_OFF); }

std::int32_t QMSSetOffMaskTime(std::uint32_t ready_time, std::uint32_t reserved) {
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return 0;
  QmsOffMaskTimeRecord record{ready_time, reserved};
  return qms.Control(QMS_CODE_SET_OFF_MASK_TIME, &record, sizeof record);
}

std::int32_t QMSGetOffMaskTime(std::uint32_t* ready_time, std::uint32_t* reserved) {
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return 0;
  QmsOffMaskTimeRecord record{};
  BOOL result = qms.Control(QMS_CODE_GET_OFF_MASK_TIME, nullptr, 0, &record, sizeof record);
  // The caller's words change only on a TRUE answer, and either pointer may be null when that
  // value is not wanted.
  if (result) {
    if (ready_time) *ready_time = record.ready_time;
    if (reserved) *reserved = record.reserved;
  }
  return result;
}

std::int32_t QMSSetBootableButtons(std::uint32_t mask) {
  return SetWord(QMS_CODE_SET_BOOTABLE_BUTTONS, mask, kNormal);
}

std::int32_t QMSGetBootableButtons(std::uint32_t* mask) {
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return 0;
  // The reply lands in a local first, so a refused query leaves *mask as it was even if the driver
  // wrote a mask.
  QmsBootableMask reply = 0;
  BOOL result = qms.Control(QMS_CODE_GET_BOOTABLE_BUTTONS, nullptr, 0, &reply, sizeof reply);
  if (result && mask) *mask = reply;
  return result;
}

namespace {
// Unlike SendAlwaysOne, this hands the driver's BOOL back, and gives 0 when the device did not
// open.
std::int32_t SendLed(DWORD code, std::uint32_t led, std::uint32_t total, std::uint32_t on, std::uint32_t off) {
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return 0;
  QmsLedRecord record{led, total, on, off};
  return qms.Control(code, &record, sizeof record);
}
}  // namespace

std::int32_t QMSSetIndicator(std::uint32_t led, std::uint32_t total, std::uint32_t on, std::uint32_t off) {
  return SendLed(QMS_CODE_SET_INDICATOR, led, total, on, off);
}

std::int32_t QMSPrepareLED(std::uint32_t led, std::uint32_t total, std::uint32_t on, std::uint32_t off) {
  return SendLed(QMS_CODE_PREPARE_LED, led, total, on, off);
}

// The code takes the full 16-byte record, so the three times go out as zeros.
std::int32_t QMSUpdateLED(std::uint32_t led) { return SendLed(QMS_CODE_UPDATE_LED, led, 0, 0, 0); }

std::uint32_t QMSGetIndicator() {
  QmsLedRecord reply{};
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return 0;
  // The BOOL is not looked at; the zeroed record makes the value 0 if the driver writes nothing.
  qms.Control(QMS_CODE_GET_INDICATOR, nullptr, 0, &reply, sizeof reply);
  return reply.led;
}

std::int32_t QMSCheckCharger(std::uint32_t wait_ms) {
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return -1;
  // A driver that does not answer leaves -1, never 0 (which would mean seen).
  QmsChargerRecord record{wait_ms, -1};
  // The wait time travels in the output buffer. For 5000 the record goes out as {5000, -1}, and an
  // answer of {5000, 0} returns 0.
  qms.Control(QMS_CODE_CHECK_CHARGER, nullptr, 0, &record, sizeof record);
  return record.result;
}

std::int32_t QMSCardDetectDisable(std::uint32_t slot) {
  return SendAlwaysOne(QMS_CODE_CARD_DETECT_DISABLE, QmsCardRecord{slot, 0});
}

std::int32_t QMSCardDetectEnable(std::uint32_t slot) {
  return SendAlwaysOne(QMS_CODE_CARD_DETECT_ENABLE, QmsCardRecord{slot, 0});
}

std::uint32_t QMSCardDetectGet(std::uint32_t slot) {
  QmsDevice qms(kNormal);
  if (!qms.Opened()) return 0;
  // The slot is read from the output buffer too, and the state starts at 0 for a driver that
  // writes no answer.
  QmsCardRecord record{slot, 0};
  qms.Control(QMS_CODE_CARD_DETECT_GET, nullptr, 0, &record, sizeof record);
  return record.state;
}

std::int32_t QMSSetFnButtons(std::uint32_t state) { return SetWord(QMS_CODE_SET_FN_BUTTONS, state, 0); }
std::uint32_t QMSGetFnButtons() { return GetWord(QMS_CODE_GET_FN_BUTTONS, 0); }
std::int32_t QMSSetInputChangeButtons(std::uint32_t mode) {
  return SetWord(QMS_CODE_SET_INPUT_CHANGE_BUTTONS, mode, 0);
}
std::uint32_t QMSGetInputChangeButtons() { return GetWord(QMS_CODE_GET_INPUT_CHANGE_BUTTONS, 0); }
std::int32_t QMSSetKeyLock(std::uint32_t state) { return SetWord(QMS_CODE_SET_KEY_LOCK, state, 0); }
std::uint32_t QMSGetKeyLock() { return GetWord(QMS_CODE_GET_KEY_LOCK, 0); }
std::int32_t QMSSetKeyModeEnableBitState(std::uint32_t bits) {
  return SetWord(QMS_CODE_SET_KEY_MODE_ENABLE_BIT_STATE, bits, 0);
}
std::uint32_t QMSGetKeyModeEnableBitState() { return GetWord(QMS_CODE_GET_KEY_MODE_ENABLE_BIT_STATE, 0); }
std::int32_t QMSSetTriggerKeyInterruptState(std::uint32_t state) {
  return SetWord(QMS_CODE_SET_TRIGGER_KEY_INTERRUPT_STATE, state, 0);
}
std::uint32_t QMSGetTriggerKeyInterruptState() { return GetWord(QMS_CODE_GET_TRIGGER_KEY_INTERRUPT_STATE, 0); }

std::int32_t QMSPlayBuzzer(std::uint32_t kind, std::uint32_t frequency, std::uint32_t time) {
  return SendAlwaysOne(QMS_CODE_PLAY_BUZZER, QmsBuzzerRecord{kind, frequency, time, 0, 0});
}

std::int32_t QMSStopBuzzer() {
  QmsDevice qms(kNormal);
  if (qms.Opened()) qms.Control(QMS_CODE_STOP_BUZZER);
  return 1;
}

std::int32_t QMSSetBuzzerVolume(std::uint32_t kind, std::uint32_t volume) {
  return SendAlwaysOne(QMS_CODE_SET_BUZZER_VOLUME, QmsBuzzerRecord{kind, 0, 0, volume, 0});
}

std::uint32_t QMSGetBuzzerVolume(std::uint32_t kind) {
  bool opened = false;
  QmsBuzzerRecord reply = AskBuzzer(QMS_CODE_GET_BUZZER_VOLUME, kind, &opened);
  // For kind 4, a reply of {4, 0, 0, 3, 0} gives volume 3.
  return opened ? reply.volume : 0;
}

std::int32_t QMSSetBuzzerMute(std::uint32_t kind, std::uint32_t mute) {
  return SendAlwaysOne(QMS_CODE_SET_BUZZER_MUTE, QmsBuzzerRecord{kind, 0, 0, 0, mute});
}

std::uint32_t QMSGetBuzzerMute(std::uint32_t kind) {
  bool opened = false;
  QmsBuzzerRecord reply = AskBuzzer(QMS_CODE_GET_BUZZER_MUTE, kind, &opened);
  return opened ? reply.mute : 0;
}

std::int32_t QMSSetCPUMode(std::uint32_t mode) {
  return SendAlwaysOne(QMS_CODE_SET_CPU_MODE, QmsCpuModeRecord{mode, {0, 0}});
}

std::int32_t QMSGetCPUMode(std::uint32_t* mode) {
  QmsCpuModeRecord reply{};
  QmsDevice qms(kNormal);
  if (qms.Opened()) qms.Control(QMS_CODE_GET_CPU_MODE, nullptr, 0, &reply, sizeof reply);
  // A missing device writes 0 here and still returns 1, whereas QMSGetBootableButtons leaves the
  // caller's word alone.
  if (mode) *mode = reply.mode;
  return 1;
}

std::int32_t QMSSet180Rotate(std::uint32_t on) { return SendAlwaysOne(QMS_CODE_SET_180_ROTATE, on); }

std::uint32_t QMSGet180Rotate() { return ReplyWord(QMS_CODE_GET_180_ROTATE); }

// The caller's buffer needs room for 17 char16_t, since no size is passed in.
std::int32_t QMSGetDeviceIDCode(char16_t* text) {
  QmsDeviceIdRecord reply{};
  {
    // The inner scope closes the device before the caller's buffer is written.
    QmsDevice qms(kNormal);
    if (qms.Opened()) qms.Control(QMS_CODE_GET_DEVICE_ID_CODE, nullptr, 0, &reply, sizeof reply);
  }
  // The request has already been sent by now, so a null text skips just the copy.
  if (text == nullptr) return 1;
  // At most 17 characters, the NUL included: a reply without a NUL in time is
  // cut after 16 characters.
  constexpr int kMostChars = 16;
  int i = 0;
  // The index is tested before the character is read, and i ends at 16 at most. A 26-letter reply
  // stops there and gets its NUL at text[16]; an empty one gets it at text[0].
  for (; i < kMostChars && reply.wide_text[i] != u'\0'; ++i) text[i] = reply.wide_text[i];
  text[i] = u'\0';
  return 1;
}

std::int32_t QMSGetUserIDCode(std::uint16_t* code) {
  QmsUserIdCode reply = 0;
  QmsDevice qms(kNormal);
  if (qms.Opened()) qms.Control(QMS_CODE_GET_USER_ID_CODE, nullptr, 0, &reply, sizeof reply);
  // With no device the caller receives 0, not its old value.
  if (code) *code = reply;
  return 1;
}

std::uint32_t QMSGetBackupLife() { return ReplyWord(QMS_CODE_GET_BACKUP_LIFE); }

std::uint32_t QMSSetBackupLife(std::uint32_t mode) {
  QmsDevice qms(kNormal);
  // Without the device the caller gets its own argument back, so 1 gives 1.
  if (!qms.Opened()) return mode;
  // The driver replaces the word with its result.
  std::uint32_t word = mode;
  // The answer comes back through the input buffer, with no output buffer given. That is why a
  // writable copy is passed, and why a driver that leaves it alone also yields mode.
  qms.Control(QMS_CODE_SET_BACKUP_LIFE, &word, sizeof word);
  return word;
}

}  // extern "C"
