// The controller's interrupts: the power-offs it asks for, the I/O box, and
// the power key held for its hold time.
#include "ce/clock.h"
#include "ce/message.h"
#include "ce/power.h"
#include "ce/window.h"
#include "ce/sync.h"
#include "config_word.h"
#include "elapsed.h"
#include "platform_shared_area.h"
#include "controller_registers.h"
#include "qvr_device.h"

namespace qvr {

namespace {


// One call of HandleInterrupt on the interrupt thread serves one interrupt: it reads the causes,
// and a cause for power-off lowers the speed, records itself in the configuration word and
// suspends. The power key is sampled, not timed in one go: each interrupt gives PowerKeyActivity
// one look, and key_down_ with the first and last key times carries the count between calls. A
// suspend returns only after the resume, so causes read before it are read again or dropped.
constexpr ce::DWORD kIoBox = 0x400;
constexpr ce::DWORD kQuiet = 0x800;

constexpr ce::DWORD kPowerKeyCause = 6;
constexpr ce::DWORD kApiSetForPowerOff = 16;
constexpr ce::DWORD kPowerBroadcast = 0x218;
constexpr ce::DWORD kPowerNoticeParam = 4;

constexpr ce::DWORD kKeySleepMs = 50;
constexpr ce::DWORD kKeyGapMs = 100;
constexpr ce::DWORD kHoldUnitMs = 500;

}  // namespace

ce::BOOL QvrDevice::HandleInterrupt() {
  const ce::DWORD status = Reg(kStatus);
  ce::DWORD causes = Reg(kCauses);
  for (auto [cause_bit, cause] : {std::pair{0x4u, 2u}, std::pair{0x8u, 3u}, std::pair{0x10u, 4u}}) {
    if (causes & cause_bit) {
      // Acknowledged before the suspend; doing it after the resume would also hit causes that came
      // up in between.
      AcknowledgeAll();
      PowerOffWithCause(cause);
      return 1;
    }
  }
  // After a suspend the causes read before it are stale: they are read again.
  if (!older_build_ && (status & kStatusPowerOff) && PowerOffWithCause(4)) causes = Reg(kCauses);
  if (causes & 0x20) {
    AcknowledgeAll();
    PowerOffWithCause(5);
    return 1;
  }
  if (causes & kPowerKey) {
    const bool suspended = PowerKeyActivity();
    // Only the power key's bit is acknowledged, so other causes stay pending for the tests below.
    SetReg(kPending, kPowerKey);
    if (suspended) causes = Reg(kCauses);
  }
  if (causes & kIoBox) {
    AcknowledgeAll();
    DeviceLock g(device_mutex_);
    ce::SetEvent(iobox_event_);
  }
  if (causes & kQuiet) {
    AcknowledgeAll();
    DeviceLock g(device_mutex_);
  }
  if (causes & 0x10000) {
    AcknowledgeAll();
    PowerOffWithCause(7);
  }
  // Returning 0 would end the loop in IstThread::Run, and no further interrupt would be served.
  return 1;
}

void QvrDevice::WriteCause(ce::DWORD cause) {
  DeviceLock g(device_mutex_);
  // Cause 6 clears 0xFF0080 and sets 0x060000; the wake-up bits 0x10 to 0x40 keep their values.
  UpdateReg(kConfig, (0xFFu << kConfigCauseShift) | kConfigCleared, (cause & 0xFF) << kConfigCauseShift);
}

bool QvrDevice::PowerOffWithCause(ce::DWORD cause) {
  bool high = false;
  {
    // The speed step is ordered with the speed commands.
    DeviceLock g(device_mutex_);
    high = recorded_speed_ == QVR_CMD_SPEED_HIGH;
    const bool needs_api = cause == 4 || cause == 7 || cause == kPowerKeyCause;
    if (!high) {
      // At normal speed, causes 4, 6 and 7 are turned away until the API set is ready, with no
      // cause written and restore_ untouched.
      if (needs_api && !ce::IsApiSetReady(kApiSetForPowerOff)) return false;
      restore_ = false;
    } else {
      SetSpeed(QVR_CMD_SPEED_NORMAL);
      // From high speed, causes 2, 3, 5 and 6 get it back after the resume; 4 and 7 do not.
      restore_ = cause != 4 && cause != 7;
    }
  }
  WriteCause(cause);
  if (cause == kPowerKeyCause) return PowerKeyRule(high);
  SuspendSequence();
  return true;
}

bool QvrDevice::PowerKeyRule(bool high_speed) {
  ce::DWORD disabled = 0;
  if (ReadDword(kQvrPowerOffKeyDisable, &disabled) && disabled != 0) {
    // The exchange lets one refused key press post the message; later ones stay silent while the
    // flag is set.
    if (!notice_posted_.exchange(true)) ce::PostMessage(ce::HWND_BROADCAST, kPowerBroadcast, kPowerNoticeParam, 0);
    if (high_speed) {
      // The speed lowered for a power-off that does not happen comes back.
      DeviceLock g(device_mutex_);
      // The mutex was free since PowerOffWithCause lowered the speed, so a speed command may have
      // come in between; both values are checked again.
      if (restore_ && recorded_speed_ == QVR_CMD_SPEED_HIGH) SetSpeed(QVR_CMD_SPEED_HIGH);
      restore_ = false;
    }
    return false;
  }
  if (!high_speed) shared_[shared_area::kPowerKeyMark] = shared_[shared_area::kPowerKeyMark] | 1;
  SuspendSequence();
  return true;
}

bool QvrDevice::PowerKeyActivity() {
  if (SharedWord(shared_area::kIdleProfilerSwitch) != 0) {
    ce::SetEvent(idle_event_);
    // While the switch is nonzero, each call past the hold-off counts as a first sample, so the
    // key never reaches its hold time.
    key_down_ = false;
  }
  ce::DWORD ready = 0;
  if (ReadDword(kQvrPowerOffKeyReadyTime, &ready) && ready != 0) hold_off_ = ready;
  if (Elapsed(StableCounter(), resume_mark_) < hold_off_) {
    ce::Sleep(kKeySleepMs);
    return false;
  }
  const ce::DWORD now = ce::GetTickCount();
  if (!key_down_) {
    ce::SetEvent(idle_event_);
    key_down_ = true;
    first_key_time_ = now;
    last_key_time_ = now;
    ce::Sleep(kKeySleepMs);
    return false;
  }
  // Samples of a held key come about 50 ms apart, so 100 ms without one means a release.
  if (Elapsed(now, last_key_time_) >= kKeyGapMs) {
    // A gap: the key was let go in between, the count starts again.
    ce::SetEvent(idle_event_);
    key_down_ = false;
    last_key_time_ = now;
    ce::Sleep(kKeySleepMs);
    return false;
  }
  // With a hold time of 4 the key needs 2000 ms: first seen at tick 10000, a sample at 11950 goes
  // on counting and one at 12000 powers off.
  if (Elapsed(now, first_key_time_) >= SharedWord(shared_area::kPowerKeyHoldTime) * kHoldUnitMs) {
    ce::SetEvent(idle_event_);
    key_down_ = false;
    AcknowledgeAll();
    return PowerOffWithCause(kPowerKeyCause);
  }
  last_key_time_ = now;
  ce::Sleep(kKeySleepMs);
  return false;
}

}  // namespace qvr
