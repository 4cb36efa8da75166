// Power codes: reset and power off through the power management controller,
// the automatic power-off inhibit, the power key's disable and ready time, the
// wake-up sources and the CPU speed. The power key, the wake-up sources and
// the speed belong to qvr: the handlers write the values it reads and send it
// requests through QVR1:.
#include "ce/power.h"
#include "ce/thread.h"
#include "qms_codes.h"
#include "qms_driver.h"
#include "qms_records.h"
#include "qvr_codes.h"
#include "qvr_request.h"
#include "registry_dword.h"

namespace qmsdrv {

namespace {

constexpr char16_t kWakeOnRingKey[] = u"Drivers\\PCMCIA\\WakeOnRing";
constexpr char16_t kWakeOnRingEnable[] = u"WakeOnRingEnable";
constexpr ce::DWORD kDefaultReadyTime = 5;

void WriteQvr(const char16_t* name, ce::DWORD value) { WriteDword(HKEY_LOCAL_MACHINE, kQvrRegistryKey, name, value); }
ce::DWORD ReadQvr(const char16_t* name, ce::DWORD fallback) {
  return ReadDword(HKEY_LOCAL_MACHINE, kQvrRegistryKey, name, fallback);
}

// The three wake-up sources that qvr keeps as disable values.
struct WakeValue {
  QmsBootableMask bit;
  const char16_t* name;
};
constexpr WakeValue kWakeDisables[] = {{QMS_WAKE_LEFT_TRIGGER, kQvrLeftTrgKeyWakeupDisable},
                                       {QMS_WAKE_RIGHT_TRIGGER, kQvrRightTrgKeyWakeupDisable},
                                       {QMS_WAKE_IO_BOX, kQvrIoBoxWakeupDisable}};

void PowerOff() {
  ce::PrepareForPowerOff();
  // A turn at the lowest and at the highest level lets the other threads run first.
  ce::HANDLE self = ce::GetCurrentThread();
  const int level = ce::GetThreadPriority(self);
  ce::SetThreadPriority(self, ce::THREAD_PRIORITY_LOWEST);
  ce::SetThreadPriority(self, ce::THREAD_PRIORITY_HIGHEST);
  ce::SetThreadPriority(self, level);
  QvrRequest(QVR_CODE_COMMAND, QVR_CMD_POWER_OFF);  // returns after resume
}

}  // namespace

ce::BOOL HandlePowerCode(QmsDriver& d, const QmsRequest& r) {
  switch (r.code) {
    case QMS_CODE_SOFT_RESET:
      QvrRequest(QVR_CODE_RESET, 0);  // with QVR1: present this does not come back
      return 1;
    case QMS_CODE_POWER_OFF:
      PowerOff();
      return 1;
    case QMS_CODE_APO_DISABLE: {
      std::lock_guard g(d.counter_lock);
      d.inhibit_count.fetch_add(1);
      return 1;
    }
    case QMS_CODE_APO_ENABLE: {
      std::lock_guard g(d.counter_lock);
      if (d.inhibit_count.load() >= 1) d.inhibit_count.fetch_sub(1);
      return 1;
    }
    case QMS_CODE_APO_GET:
      return d.inhibit_count.load() >= 1 ? 1 : 0;
    case QMS_CODE_DISABLE_POWER_OFF: {
      std::lock_guard g(d.counter_lock);
      if (d.power_key_count.fetch_add(1) == 0) WriteQvr(kQvrPowerOffKeyDisable, 1);
      return 1;
    }
    case QMS_CODE_ENABLE_POWER_OFF: {
      std::lock_guard g(d.counter_lock);
      if (d.power_key_count.load() < 1) return 0;
      if (d.power_key_count.fetch_sub(1) == 1) WriteQvr(kQvrPowerOffKeyDisable, 0);
      return 1;
    }
    case QMS_CODE_GET_POWER_OFF:
      return d.power_key_count.load() >= 1 ? 1 : 0;
    case QMS_CODE_SET_OFF_MASK_TIME:
      WriteQvr(kQvrPowerOffKeyReadyTime, ReadRecord<QmsOffMaskTimeRecord>(r.in).ready_time);
      return 1;
    case QMS_CODE_GET_OFF_MASK_TIME:
      WriteRecord(r.out, QmsOffMaskTimeRecord{ReadQvr(kQvrPowerOffKeyReadyTime, kDefaultReadyTime), 0});
      return 1;
    case QMS_CODE_SET_BOOTABLE_BUTTONS: {
      const QmsBootableMask mask = ReadWord(r.in, 0);
      for (const WakeValue& w : kWakeDisables) WriteQvr(w.name, (mask & w.bit) ? 0 : 1);
      WriteDword(HKEY_LOCAL_MACHINE, kWakeOnRingKey, kWakeOnRingEnable, (mask & QMS_WAKE_CARD_RING) ? 1 : 0);
      QvrRequest(QVR_CODE_RELOAD_WAKE, 0);
      return 1;
    }
    case QMS_CODE_GET_BOOTABLE_BUTTONS: {
      QmsBootableMask mask = 0;
      for (const WakeValue& w : kWakeDisables) {
        if (ReadQvr(w.name, 0) == 0) mask |= w.bit;
      }
      if (ReadDword(HKEY_LOCAL_MACHINE, kWakeOnRingKey, kWakeOnRingEnable, 0) != 0) mask |= QMS_WAKE_CARD_RING;
      WriteWord(r.out, 0, mask);
      return 1;
    }
    case QMS_CODE_SET_CPU_MODE: {
      const ce::DWORD mode = ReadWord(r.in, 0);
      if (mode == QMS_CPU_NORMAL) {
        QvrRequest(QVR_CODE_COMMAND, QVR_CMD_SPEED_NORMAL);
      } else if (mode > QMS_CPU_NORMAL && mode <= QMS_CPU_HIGH) {
        QvrRequest(QVR_CODE_COMMAND, QVR_CMD_SPEED_HIGH);
      }
      return 1;
    }
    case QMS_CODE_GET_CPU_MODE:
      WriteWord(r.out, 0, QvrRequest(QVR_CODE_COMMAND, QVR_CMD_QUERY_SPEED) ? QMS_CPU_HIGH : QMS_CPU_NORMAL);
      return 1;
    default:
      return 1;
  }
}

}  // namespace qmsdrv
