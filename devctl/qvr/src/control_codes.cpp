// The control codes of QVR1:, the processor speed, the wake-up bits, the
// suspend sequence and the reset.
#include <cstring>

#include "ce/clock.h"
#include "ce/interrupts.h"
#include "ce/kernel_io_control.h"
#include "ce/power.h"
#include "config_word.h"
#include "platform_shared_area.h"
#include "controller_registers.h"
#include "qvr_device.h"

namespace qvr {

namespace {
}  // namespace

// Control requests enter here; speed and power commands go on to Command with the device mutex
// held. The kernel changes the speed, recorded_speed_ keeps the speed last asked for, and restore_
// tells SuspendSequence whether to go back to high after the resume. SuspendSequence takes the
// mutex again on this path, so the mutex has to admit its owner twice. A null context, an unknown
// code or a command of the wrong size gives 0, and the reset codes do not come back.
ce::BOOL QvrDevice::IOControl(OpenContext* open, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE*,
                              ce::DWORD, ce::DWORD*) {
  if (open == nullptr) return 0;
  switch (code) {
    case QVR_CODE_COMMAND: {
      QvrCommand command = 0;
      if (in == nullptr || in_size != sizeof command) return 0;
      std::memcpy(&command, in, sizeof command);
      DeviceLock g(device_mutex_);
      return Command(command);
    }
    case QVR_CODE_SYNC_RESET:
      if (in == nullptr || in_size != 4) return 0;
      { DeviceLock g(device_mutex_); }  // a running command finishes first
      ResetTerminal();
    case QVR_CODE_RESET:
      ResetTerminal();
    case QVR_CODE_RELOAD_WAKE: {
      DeviceLock g(device_mutex_);
      ReloadWakeBits();
      return 1;
    }
    default:
      return 0;
  }
}

ce::BOOL QvrDevice::Command(QvrCommand command) {
  switch (command) {
    case QVR_CMD_SPEED_NORMAL:
      if (recorded_speed_ == QVR_CMD_SPEED_NORMAL) return 1;
      recorded_speed_ = QVR_CMD_SPEED_NORMAL;
      restore_ = false;  // normal was asked for: no suspend brings high speed back
      return SetSpeed(QVR_CMD_SPEED_NORMAL);
    case QVR_CMD_SPEED_HIGH:
      if (recorded_speed_ == QVR_CMD_SPEED_HIGH) return 1;
      // Recorded before the limit is checked, so a request refused with 0 still makes
      // QVR_CMD_QUERY_SPEED answer 1.
      recorded_speed_ = QVR_CMD_SPEED_HIGH;
      if (SpeedLimitReached()) return 0;
      return SetSpeed(QVR_CMD_SPEED_HIGH);
    case QVR_CMD_POWER_OFF:
    case QVR_CMD_POWER_OFF_KEEP:
      if (command == QVR_CMD_POWER_OFF) restore_ = false;
      if (recorded_speed_ == QVR_CMD_SPEED_HIGH) {
        // Only the processor slows down: recorded_speed_ stays high across the suspend, and
        // restore_ asks for the matching speed afterwards.
        SetSpeed(QVR_CMD_SPEED_NORMAL);
        restore_ = true;
      }
      SuspendSequence();
      return 1;
    case QVR_CMD_SUSPEND:
      SuspendSequence();
      return 1;
    case QVR_CMD_QUERY_SPEED:
      return recorded_speed_ == QVR_CMD_SPEED_HIGH ? 1 : 0;
    default:
      return 0;
  }
}

ce::BOOL QvrDevice::SetSpeed(QvrCommand speed) {
  ce::DWORD hal = speed == QVR_CMD_SPEED_HIGH ? ce::HAL_CPU_SPEED_HIGH : ce::HAL_CPU_SPEED_NORMAL;
  return ce::KernelIoControl(ce::IOCTL_HAL_CPU_SPEED, &hal, sizeof hal, nullptr, 0, nullptr);
}

bool QvrDevice::SpeedLimitReached() const {
  // A limit of 0 means no limit. With a limit of 300, a measure of 299 passes and 300 counts as
  // reached.
  return speed_limit_ != 0 && SharedWord(shared_area::kSpeedLimitMeasure) >= speed_limit_;
}

// A registry value that is missing or 0 leaves its wake-up source on. With only the left trigger
// disabled, set is 0x40 and clear is 0x30, so one update settles all three bits.
void QvrDevice::ReloadWakeBits() {
  auto disabled = [&](const char16_t* name) {
    ce::DWORD v = 0;
    return ReadDword(name, &v) && v != 0;
  };
  ce::DWORD set = 0, clear = 0;
  (disabled(kQvrLeftTrgKeyWakeupDisable) ? set : clear) |= kConfigNoLeftTriggerWake;
  (disabled(kQvrRightTrgKeyWakeupDisable) ? set : clear) |= kConfigNoRightTriggerWake;
  (disabled(kQvrIoBoxWakeupDisable) ? set : clear) |= kConfigNoIoBoxWake;
  UpdateReg(kConfig, clear, set);
}

void QvrDevice::SuspendSequence() {
  {
    DeviceLock g(device_mutex_);
    ReloadWakeBits();
  }
  // A disabled power key lasts until the next suspend at most: PowerKeyRule refuses the key while
  // this value is nonzero.
  WriteDword(kQvrPowerOffKeyDisable, 0);
  SetReg(kBeforeSuspend, 0);
  ce::SuspendSystem();
  if (restore_) SetSpeed(QVR_CMD_SPEED_HIGH);
}

void QvrDevice::ResetTerminal() {
  if (!older_build_) ce::INTERRUPTS_OFF();
  SetReg(kReset, Reg(kResetKey));
  // The controller resets the terminal; nothing here runs on.
  for (;;) ce::Sleep(1000);
}

}  // namespace qvr
