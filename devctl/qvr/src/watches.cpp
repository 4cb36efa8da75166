// The two watch threads: the power key's release after start-up or resume,
// and the processor's speed limit. Both end when the device is shut down.
#include "ce/sync.h"
#include "platform_shared_area.h"
#include "controller_registers.h"
#include "qvr_device.h"

namespace qvr {

namespace {
constexpr ce::DWORD kKeyWatchMs = 1000;
constexpr ce::DWORD kSpeedWatchMs = 5000;
}  // namespace

ce::DWORD QvrDevice::KeyReleaseWatch() {
  while (ce::WaitForSingleObject(watch_stop_, kKeyWatchMs) == ce::WAIT_TIMEOUT) {
    if (!armed_ || (Reg(kStatus) & kPowerKey) != 0) continue;
    // The key has been let go once: from now on it may power the terminal off.
    // PowerOffKeyDisable was cleared at start-up and before the suspend; what
    // it says now is a program's wish, which stays.
    armed_ = false;
    DeviceLock g(device_mutex_);
    UpdateReg(kEnable, 0, kPowerKey);
  }
  return 0;
}

ce::DWORD QvrDevice::SpeedLimitWatch() {
  const ce::DWORD limit = speed_limit_;
  while (ce::WaitForSingleObject(watch_stop_, kSpeedWatchMs) == ce::WAIT_TIMEOUT) {
    if (limit == 0 || SharedWord(shared_area::kSpeedLimitMeasure) < limit) continue;
    DeviceLock g(device_mutex_);
    if (recorded_speed_ == QVR_CMD_SPEED_HIGH) {
      recorded_speed_ = QVR_CMD_SPEED_NORMAL;
      restore_ = false;
      SetSpeed(QVR_CMD_SPEED_NORMAL);
    }
  }
  return 0;
}

}  // namespace qvr
