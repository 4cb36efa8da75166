// The display driver's escapes, as ExtEscape (ce/gdi.h) on a device context
// of the display delivers them, and the driver's side of its backlight
// settings. The driver's state (the turned picture, the contrast, the two
// backlight levels) belongs to the board, so every process of the terminal
// sees the same display; the contrast and the levels are kept across the
// terminal's restarts, as the driver keeps them in its own store.
//
// The automatic dimming and switch-off settings are DWORD values of the
// driver's registry key, which programs write and then announce by setting
// the named event BackLightChangeEvent. The driver's stand-in in the device
// host holds that event: each time it finds it set, it counts the change and
// takes the settings from the key (TakeBacklightSettings).
#pragma once
#include <string>
#include <vector>

#include "ce/types.h"

namespace ce {

namespace board {
class Board;
struct BoardState;
}

// Turns the picture: input two DWORDs, operation (1 set, 0 query) and angle
// (180 or 0); output one DWORD, nonzero while the picture is turned.
inline constexpr DWORD DISPLAY_ESCAPE_ROTATE = 100001;

// Contrast and backlight levels: input two DWORDs, the sub-code and the value
// (unused by a get); output one DWORD, the value of a get. A set of a value
// outside 0..kDisplayMaxLevel is refused.
inline constexpr DWORD DISPLAY_ESCAPE_CONTRAST = 6149;
inline constexpr DWORD CONTRAST_GET = 0;
inline constexpr DWORD CONTRAST_SET = 1;
inline constexpr DWORD DISPLAY_ESCAPE_BACKLIGHT = 100000;
inline constexpr DWORD BACKLIGHT_GET_BATTERY = 57;
inline constexpr DWORD BACKLIGHT_SET_BATTERY = 58;
inline constexpr DWORD BACKLIGHT_GET_EXTERNAL = 61;
inline constexpr DWORD BACKLIGHT_SET_EXTERNAL = 62;
// The driver's contrast value (8 the strongest) and backlight levels (8 the
// brightest) run from 0 to this.
inline constexpr DWORD kDisplayMaxLevel = 8;

// > 0 done, 0 an escape the driver does not know, < 0 a bad request (the
// output is left as it was).
int DisplayDriverEscape(DWORD escape, int in_size, const void* in, int out_size, void* out);

// The driver's key under HKEY_LOCAL_MACHINE, its values, and its event.
inline constexpr char16_t kDisplayDriverKey[] = u"Drivers\\Display\\LX4410D2";
inline constexpr char16_t kBacklightChangeEventName[] = u"BackLightChangeEvent";
inline constexpr char16_t kDimLevelValue[] = u"BatteryDispLedDim";
inline constexpr char16_t kDimEnabledValue[] = u"BatteryEnableDim";
inline constexpr char16_t kDimTimeoutValue[] = u"BatteryTimeout";
inline constexpr char16_t kOffTimeValue[] = u"ACOffTime";
inline constexpr char16_t kBatteryOffTimeValue[] = u"BatteryOffTime";
inline constexpr char16_t kOffOnBatteryValue[] = u"BatteryEnableOff";
inline constexpr char16_t kOffOnExternalValue[] = u"ACEnableOff";
// The driver's sensor level, 0 to 2: how many of the top backlight levels
// its temperature sensor blocks (0, 1 or 3).
inline constexpr char16_t kSensorLevelValue[] = u"DispSensorLevel";

// The automatic dimming and switch-off settings as the driver uses them.
// Defaults are what a new terminal's key holds; a value missing from the key
// (or not a DWORD) leaves its default.
struct BacklightSettings {
  DWORD dim_level = 2;        // the level the backlight dims to on battery
  DWORD dim_enabled = 1;      // dims after dim_timeout seconds idle on battery
  DWORD dim_timeout = 30;
  DWORD off_time = 60;        // switches off after off_time seconds idle
  DWORD off_on_battery = 0;   // ... on battery
  DWORD off_on_external = 0;  // ... on external power
};
BacklightSettings ReadBacklightSettings();
// Puts the settings into the driver's part of the board's state.
void PutBacklightSettings(board::BoardState& state, const BacklightSettings& settings);

// Writes whatever of the driver's key (the settings above, BatteryOffTime
// beside ACOffTime, and DispSensorLevel 0) the current terminal's registry
// lacks; values already there are kept. False when it cannot be written.
bool AddDisplayDriverKey();

// The driver takes the settings of its key: at its start, and each time it
// finds BackLightChangeEvent set (`announced`), which it counts.
void TakeBacklightSettings(board::Board& board, bool announced);

// Lines telling what the display shows: rotation, contrast, backlight levels
// and sensor level, the dimming settings the driver took last, and how often
// BackLightChangeEvent was set.
std::vector<std::string> DescribeDisplay(board::Board& board);

}  // namespace ce
