// The display driver's backlight settings: its registry key, what it takes
// from it when BackLightChangeEvent is set, and what the display shows.
#include <string>

#include "ce/board.h"
#include "ce/display_driver.h"
#include "ce/registry.h"

namespace ce {

namespace {

// A DWORD value of the open key, or nothing when missing or of another kind.
bool ReadDword(HKEY key, const char16_t* name, DWORD* out) {
  // `out` is written only after every check has passed, so a caller's default survives a missing
  // value, a wrong type or a wrong size.
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueEx(key, name, &type, &value, &size) != ERROR_SUCCESS) return false;
  if (type != REG_DWORD || size != sizeof value) return false;
  *out = value;
  return true;
}

struct NamedValue {
  const char16_t* name;
  DWORD value;
};

std::string OnOff(DWORD flag) { return flag ? "on" : "off"; }

}  // namespace

// Starts from the struct's defaults and lets each value found replace its own field. The results
// of ReadDword can be ignored for that reason, and a missing key simply yields all defaults.
BacklightSettings ReadBacklightSettings() {
  BacklightSettings s;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDisplayDriverKey, KEY_READ, &key) != ERROR_SUCCESS) return s;
  ReadDword(key, kDimLevelValue, &s.dim_level);
  ReadDword(key, kDimEnabledValue, &s.dim_enabled);
  ReadDword(key, kDimTimeoutValue, &s.dim_timeout);
  ReadDword(key, kOffTimeValue, &s.off_time);
  ReadDword(key, kOffOnBatteryValue, &s.off_on_battery);
  ReadDword(key, kOffOnExternalValue, &s.off_on_external);
  RegCloseKey(key);
  return s;
}

// Creates the key if needed and fills in only the values that are absent, so settings already made
// survive repeated calls. False means that the key or at least one value could not be written.
bool AddDisplayDriverKey() {
  const BacklightSettings d;
  // The battery off time starts out equal to the general off time. ReadBacklightSettings takes
  // neither it nor the sensor level; DescribeDisplay reads the latter straight from the registry.
  const NamedValue values[] = {
      {kDimLevelValue, d.dim_level},      {kDimEnabledValue, d.dim_enabled},   {kDimTimeoutValue, d.dim_timeout},
      {kOffTimeValue, d.off_time},        {kBatteryOffTimeValue, d.off_time}, {kOffOnBatteryValue, d.off_on_battery},
      {kOffOnExternalValue, d.off_on_external}, {kSensorLevelValue, 0},
  };
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kDisplayDriverKey, KEY_ALL_ACCESS, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = true;
  for (const NamedValue& v : values) {
    DWORD type = 0, size = 0;
    // Asking without a data buffer tests for existence alone. A value of another type therefore
    // also stays, and ReadDword later refuses it in favour of the default.
    if (RegQueryValueEx(key, v.name, &type, nullptr, &size) == ERROR_SUCCESS) continue;  // kept as it is
    // The write stands left of `&& ok`, so the remaining values are still tried after one has
    // failed.
    ok = RegSetValueEx(key, v.name, REG_DWORD, &v.value, sizeof v.value) == ERROR_SUCCESS && ok;
  }
  RegCloseKey(key);
  return ok;
}

// Works on a state the caller already holds: SetDefaults uses it while the region is guarded,
// TakeBacklightSettings inside Change. It must not open the board itself.
void PutBacklightSettings(board::BoardState& state, const BacklightSettings& s) {
  state.dim_level = s.dim_level;
  state.dim_enabled = s.dim_enabled;
  state.dim_timeout = s.dim_timeout;
  state.off_time = s.off_time;
  state.off_on_battery = s.off_on_battery;
  state.off_on_external = s.off_on_external;
}

// The registry is read before Change, which keeps registry calls out of the state update. The
// counter rises only for an announced change, while the settings are copied either way.
void TakeBacklightSettings(board::Board& board, bool announced) {
  const BacklightSettings s = ReadBacklightSettings();
  board.Change([&](board::BoardState& st) {
    if (announced) ++st.backlight_changes;
    PutBacklightSettings(st, s);
  });
}

// Dimming and switch-off lines show what the driver last took into the board state, so a registry
// edit stays invisible here until TakeBacklightSettings runs. The sensor level is the exception
// and is read live; "missing" covers an absent key as well as an unusable value.
std::vector<std::string> DescribeDisplay(board::Board& board) {
  const board::BoardState s = board.Read([](board::BoardState& st) { return st; });
  std::string sensor = "missing";
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDisplayDriverKey, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD level = 0;
    if (ReadDword(key, kSensorLevelValue, &level)) sensor = std::to_string(level);
    RegCloseKey(key);
  }
  const std::string max = std::to_string(kDisplayMaxLevel);
  return {
      std::string("display: ") + (s.display_turned ? "turned by 180 degrees" : "upright"),
      "display contrast: " + std::to_string(s.display_contrast) + " of 0.." + max,
      "backlight levels: " + std::to_string(s.backlight_on_battery) + " on battery, " +
          std::to_string(s.backlight_on_external) + " on external power (0.." + max + ")",
      "display sensor level: " + sensor,
      "automatic dimming: " + OnOff(s.dim_enabled) + ", to level " + std::to_string(s.dim_level) + " after " +
          std::to_string(s.dim_timeout) + " s",
      "automatic switch-off: after " + std::to_string(s.off_time) + " s, on battery: " + OnOff(s.off_on_battery) +
          ", on external power: " + OnOff(s.off_on_external),
      "BackLightChangeEvent: set " + std::to_string(s.backlight_changes) + " times",
  };
}

}  // namespace ce
