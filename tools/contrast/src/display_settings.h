// Contrast's settings: the contrast and the two backlight levels, which live
// in the display driver and are read and set through its escapes, and the
// automatic dimming and switch-off settings, DWORD values of the driver's
// registry key that the program writes and announces with the named event
// BackLightChangeEvent. Every change is applied at once; CommitSettings
// writes what changed since the last commit; RevertSettings puts back what
// the start snapshot holds.
//
// The current values are plain module state shared by the pages and their
// controls, all on the program's one thread.
#pragma once
#include <cstdint>

#include "ce/types.h"

namespace contrast {

using ce::DWORD;

// A level read from the driver when the escape failed (or answered a value
// outside 0..8): shown as no pointer, never sent back.
inline constexpr int kUnknownLevel = -1;
inline constexpr int kMaxStep = 8;

// The idle times of the dimming (row 0) and switch-off (row 1) combo boxes.
inline constexpr int kTimeoutCount = 7;
inline constexpr DWORD TimeoutTable[2][kTimeoutCount] = {{5, 10, 20, 30, 60, 120, 300},
                                                          {5, 10, 20, 30, 60, 120, 300}};

// The top steps of a backlight level the driver's sensor level blocks.
inline constexpr DWORD SensorLevelCap[3] = {0, 1, 3};
// The highest backlight step the operator can reach at a sensor level.
int LevelLimit(DWORD sensor_level);

// The nine settings, in this order; the driver's three may be kUnknownLevel.
struct SettingsSnapshot {
  std::int32_t contrast_step;
  std::int32_t battery_level;
  std::int32_t dim_level;
  std::int32_t external_level;
  std::int32_t dim_enabled;
  std::int32_t dim_timeout;
  std::int32_t off_time;
  std::int32_t off_on_battery;
  std::int32_t off_on_external;
};

// ---- the driver (escapes on a device context of the display) ----

// The contrast step 0..8 (driver value 8 - step), or kUnknownLevel.
int GetContrastStep();
void SetContrastStep(int step);
int GetBatteryLevel();
void SetBatteryLevel(int level);
int GetExternalLevel();
void SetExternalLevel(int level);

// ---- the driver's registry key ----

// Writes a DWORD value of the key (never creating the key).
void WriteDisplayValue(const char16_t* name, DWORD value);
// BatteryTimeout = the dim timeout, ACOffTime and BatteryOffTime = the
// switch-off time, in one opening of the key.
void WriteTimeouts();
// DispSensorLevel: 0 when it cannot be read, 2 for any level above 2.
DWORD ReadSensorLevel();

// ---- current values ----

int GetDimLevel();
void SetDimLevel(int level);
bool DimEnabled();
void SetDimEnabled(bool on);
DWORD DimTimeout();
void SetDimTimeout(DWORD seconds);  // stores it and writes the timeouts
int DimIndex();
void SetDimIndex(int index);
DWORD OffTime();
void SetOffTime(DWORD seconds);  // stores it and writes the timeouts
int OffIndex();
void SetOffIndex(int index);
bool OffOnBattery();
void SetOffOnBattery(bool on);
bool OffOnExternal();
void SetOffOnExternal(bool on);

// ---- start, commit, revert ----

// The start-up: OEMBacklightEvent, the dim level (kept below the battery
// level), the dimming and switch-off settings, and the two snapshots.
void StartUp();
void TakeSnapshot(SettingsSnapshot* record);
const SettingsSnapshot& StartSnapshot();
// Writes each value that differs from the last commit's and announces them.
void CommitSettings();
// Puts every setting back as `start` holds it, writing every value of the
// key whether it changed or not (one missing at start is written with the
// value the start-up took for it), and announces them; a driver level that
// could not be read at start is left as it is now.
void RevertSettings(const SettingsSnapshot& start);

}  // namespace contrast
