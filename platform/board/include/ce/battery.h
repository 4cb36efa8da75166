// The battery as the platform's power code reports it.
#pragma once
#include "ce/types.h"

namespace ce {

struct SYSTEM_POWER_STATUS_EX2 {
  BYTE ACLineStatus;          // 1 on external power (the charger), 0 not
  BYTE BatteryFlag;           // 1 high, 2 low, 8 charging
  BYTE BatteryLifePercent;    // 0..100
  BYTE Reserved;
  DWORD BatteryVoltage;       // millivolts
  LONG BatteryTemperature;    // degrees Celsius
};

// Fills `status` (at most `size` bytes of it) with a reading (a fresh one when
// `update` is TRUE). Returns the number of bytes filled, 0 on failure.
DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD size, BOOL update);

}  // namespace ce
