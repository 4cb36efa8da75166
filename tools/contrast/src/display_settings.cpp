// Contrast's current values, its registry key, the start-up reads, and the
// commit and revert of the settings.
#include "display_settings.h"

#include <algorithm>

#include "ce/display_driver.h"
#include "ce/handle.h"
#include "ce/registry.h"
#include "ce/sync.h"

namespace contrast {

namespace {

constexpr const char16_t* kDisplayKey = ce::kDisplayDriverKey;
constexpr const char16_t* kDimLevelName = ce::kDimLevelValue;
constexpr const char16_t* kDimEnabledName = ce::kDimEnabledValue;
constexpr const char16_t* kDimTimeoutName = ce::kDimTimeoutValue;
constexpr const char16_t* kOffTimeName = ce::kOffTimeValue;
constexpr const char16_t* kBatteryOffTimeName = ce::kBatteryOffTimeValue;
constexpr const char16_t* kOffOnBatteryName = ce::kOffOnBatteryValue;
constexpr const char16_t* kOffOnExternalName = ce::kOffOnExternalValue;
constexpr const char16_t* kSensorLevelName = ce::kSensorLevelValue;
constexpr const char16_t* kChangeEventName = ce::kBacklightChangeEventName;
constexpr char16_t kOemEventName[] = u"OEMBacklightEvent";

// The index fields are positions in TimeoutTable, kept apart from the seconds beside them. Setting
// one does not move the other, so a caller that picks a new time has to set both.
struct Current {
  int dim_level = 0;
  bool dim_enabled = false;
  DWORD dim_timeout = 0;
  int dim_index = 0;
  DWORD off_time = 0;
  int off_index = 0;
  bool off_on_battery = false;
  bool off_on_external = false;
};

Current g_current;
// Fixed once StartUp has taken it; closing without OK goes back to these values.
SettingsSnapshot g_start{};
// Moves forward with each commit; the differences from it decide what CommitSettings writes.
SettingsSnapshot g_last{};
ce::HANDLE g_oem_event = nullptr;

// The key open for `access`, closed when it goes.
class DisplayKey {
 public:
  // A failed open leaves the object false, and neither Read nor Write checks for that, so test it
  // first.
  explicit DisplayKey(DWORD access) {
    if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDisplayKey, access, &key_) != ce::ERROR_SUCCESS) key_ = nullptr;
  }
  ~DisplayKey() {
    if (key_) ce::RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  DisplayKey(const DisplayKey&) = delete;
  DisplayKey& operator=(const DisplayKey&) = delete;

  explicit operator bool() const { return key_ != nullptr; }
  // Fails on a value of another type or size as well as on a missing one, and touches *value only
  // on success, so a caller's default survives.
  bool Read(const char16_t* name, DWORD* value) const {
    DWORD type = 0, data = 0, size = sizeof data;
    if (ce::RegQueryValueEx(key_, name, &type, &data, &size) != ce::ERROR_SUCCESS) return false;
    if (type != ce::REG_DWORD || size != sizeof data) return false;
    *value = data;
    return true;
  }
  void Write(const char16_t* name, DWORD value) const {
    ce::RegSetValueEx(key_, name, ce::REG_DWORD, &value, sizeof value);
  }

 private:
  ce::HKEY key_ = nullptr;
};

// Sets BackLightChangeEvent: made or opened for the moment, never waited on.
void AnnounceChange() {
  // If the named event already exists this opens it, so a program waiting on it is woken; closing
  // the handle drops only this reference.
  ce::HANDLE event = ce::CreateEvent(0, 0, kChangeEventName);
  if (!event) return;
  ce::SetEvent(event);
  ce::CloseHandle(event);
}

// Finds the position of a time in its row: 60 seconds gives 4. A time that is not in the table,
// such as 45, gives 0, though the caller still keeps the 45 as the setting.
int IndexOf(int row, DWORD seconds) {
  const DWORD* begin = TimeoutTable[row];
  const DWORD* found = std::find(begin, begin + kTimeoutCount, seconds);
  return found == begin + kTimeoutCount ? 0 : static_cast<int>(found - begin);
}

// The battery level, and the stored dim level kept below it.
void ReadDimLevel() {
  const int battery = GetBatteryLevel();
  DWORD stored = 0;
  {
    DisplayKey key(ce::KEY_QUERY_VALUE);
    if (key) key.Read(kDimLevelName, &stored);
  }
  // With battery level 5 a stored 7 becomes 4; with battery level 0 the result is 0, as there is
  // nothing lower. An unknown battery level, -1, converts to the largest DWORD, so an ordinary
  // stored value passes unchanged.
  if (stored >= static_cast<DWORD>(battery)) stored = battery > 0 ? static_cast<DWORD>(battery - 1) : 0;
  g_current.dim_level = static_cast<int>(stored);
}

// The dimming and switch-off settings; each that cannot be read keeps its
// default.
void ReadReduceSettings() {
  DisplayKey key(ce::KEY_QUERY_VALUE);
  if (!key) return;
  // Shared by all the reads below; each use is guarded by its own read, so a failed one cannot
  // pick up the value before it.
  DWORD v = 0;
  if (key.Read(kDimTimeoutName, &v)) {
    g_current.dim_timeout = v;
    g_current.dim_index = IndexOf(0, v);
  }
  if (key.Read(kOffTimeName, &v)) {
    g_current.off_time = v;
    g_current.off_index = IndexOf(1, v);
  }
  if (key.Read(kDimEnabledName, &v)) g_current.dim_enabled = v != 0;
  if (key.Read(kOffOnBatteryName, &v)) g_current.off_on_battery = v != 0;
  if (key.Read(kOffOnExternalName, &v)) g_current.off_on_external = v != 0;
}

}  // namespace

// Sensor levels 0, 1 and 2 give limits of 8, 7 and 5; a higher level counts as 2, which keeps the
// index inside the table.
int LevelLimit(DWORD sensor_level) { return kMaxStep - static_cast<int>(SensorLevelCap[std::min<DWORD>(sensor_level, 2)]); }

void WriteDisplayValue(const char16_t* name, DWORD value) {
  DisplayKey key(ce::KEY_SET_VALUE);
  if (key) key.Write(name, value);
}

// Takes both times from g_current, so a caller stores the new one there first. It signals no
// event; CommitSettings still finds the time different from g_last, writes it again and announces
// it.
void WriteTimeouts() {
  DisplayKey key(ce::KEY_SET_VALUE);
  if (!key) return;
  key.Write(kDimTimeoutName, g_current.dim_timeout);
  key.Write(kOffTimeName, g_current.off_time);
  key.Write(kBatteryOffTimeName, g_current.off_time);
}

DWORD ReadSensorLevel() {
  DisplayKey key(ce::KEY_QUERY_VALUE);
  DWORD level = 0;
  // Falling back to 0 means no step is blocked, since LevelLimit(0) is the full 8.
  if (!key || !key.Read(kSensorLevelName, &level)) return 0;
  // The driver knows three levels; anything above the last is taken as it.
  return std::min<DWORD>(level, 2);
}

int GetDimLevel() { return g_current.dim_level; }
// Changes only the value in memory; the registry follows at the next CommitSettings.
void SetDimLevel(int level) { g_current.dim_level = level; }
bool DimEnabled() { return g_current.dim_enabled; }
void SetDimEnabled(bool on) { g_current.dim_enabled = on; }
DWORD DimTimeout() { return g_current.dim_timeout; }
int DimIndex() { return g_current.dim_index; }
void SetDimIndex(int index) { g_current.dim_index = index; }
DWORD OffTime() { return g_current.off_time; }
int OffIndex() { return g_current.off_index; }
void SetOffIndex(int index) { g_current.off_index = index; }
bool OffOnBattery() { return g_current.off_on_battery; }
void SetOffOnBattery(bool on) { g_current.off_on_battery = on; }
bool OffOnExternal() { return g_current.off_on_external; }
void SetOffOnExternal(bool on) { g_current.off_on_external = on; }

void SetDimTimeout(DWORD seconds) {
  g_current.dim_timeout = seconds;
  WriteTimeouts();
}

void SetOffTime(DWORD seconds) {
  g_current.off_time = seconds;
  WriteTimeouts();
}

void StartUp() {
  g_current = Current{};
  if (g_oem_event) ce::CloseHandle(g_oem_event);
  // The handle stays open after this call, which keeps the named event in existence; a repeated
  // start closes the old handle first.
  g_oem_event = ce::CreateEvent(0, 0, kOemEventName);
  ReadDimLevel();
  ReadReduceSettings();
  // The snapshots come last because they copy what the two reads above put into g_current.
  TakeSnapshot(&g_start);
  TakeSnapshot(&g_last);
}

// Asks the driver afresh for its three levels and takes the rest from g_current. Flags become 0 or
// 1, so they can be compared and written as DWORDs like the other settings.
void TakeSnapshot(SettingsSnapshot* record) {
  record->contrast_step = GetContrastStep();
  record->battery_level = GetBatteryLevel();
  record->dim_level = g_current.dim_level;
  record->external_level = GetExternalLevel();
  record->dim_enabled = g_current.dim_enabled ? 1 : 0;
  record->dim_timeout = static_cast<std::int32_t>(g_current.dim_timeout);
  record->off_time = static_cast<std::int32_t>(g_current.off_time);
  record->off_on_battery = g_current.off_on_battery ? 1 : 0;
  record->off_on_external = g_current.off_on_external ? 1 : 0;
}

const SettingsSnapshot& StartSnapshot() { return g_start; }

// Gauges call this on every mouse move, so an unchanged state writes nothing. If only the dim
// level went from 3 to 2, one value is written and one event set, and the next call finds both
// snapshots equal. The contrast, battery and external levels are left out because their setters
// have already sent them to the driver.
void CommitSettings() {
  SettingsSnapshot now;
  TakeSnapshot(&now);
  const struct {
    std::int32_t then, now;
    const char16_t* name;
  } values[] = {
      {g_last.dim_level, now.dim_level, kDimLevelName},
      {g_last.dim_enabled, now.dim_enabled, kDimEnabledName},
      {g_last.dim_timeout, now.dim_timeout, kDimTimeoutName},
      {g_last.off_on_battery, now.off_on_battery, kOffOnBatteryName},
      {g_last.off_on_external, now.off_on_external, kOffOnExternalName},
  };
  bool written = false;
  for (const auto& v : values) {
    if (v.then == v.now) continue;
    WriteDisplayValue(v.name, static_cast<DWORD>(v.now));
    written = true;
  }
  // Stands outside the table because one setting feeds two registry values.
  if (g_last.off_time != now.off_time) {
    WriteDisplayValue(kOffTimeName, static_cast<DWORD>(now.off_time));
    WriteDisplayValue(kBatteryOffTimeName, static_cast<DWORD>(now.off_time));
    written = true;
  }
  if (written) AnnounceChange();
  g_last = now;
}

void RevertSettings(const SettingsSnapshot& start) {
  if (start.contrast_step != kUnknownLevel) SetContrastStep(start.contrast_step);
  if (start.battery_level != kUnknownLevel) SetBatteryLevel(start.battery_level);
  if (start.external_level != kUnknownLevel) SetExternalLevel(start.external_level);
  // Every value is written, changed or not; one that was missing at start
  // goes back with the value the start-up took for it.
  WriteDisplayValue(kDimLevelName, static_cast<DWORD>(start.dim_level));
  WriteDisplayValue(kDimEnabledName, static_cast<DWORD>(start.dim_enabled));
  WriteDisplayValue(kOffOnBatteryName, static_cast<DWORD>(start.off_on_battery));
  WriteDisplayValue(kOffOnExternalName, static_cast<DWORD>(start.off_on_external));
  // WriteTimeouts reads g_current, so the start's times have to be there before the call.
  g_current.dim_timeout = static_cast<DWORD>(start.dim_timeout);
  g_current.off_time = static_cast<DWORD>(start.off_time);
  WriteTimeouts();
  AnnounceChange();
}

}  // namespace contrast
