// The display driver's contrast and backlight levels, through its escapes on
// a device context of the display (the screen's: every context reaches the
// same driver).
#include <cstring>

#include "ce/display_driver.h"
#include "ce/gdi.h"
#include "display_settings.h"

namespace contrast {

namespace {

constexpr int ContrastEscape = static_cast<int>(ce::DISPLAY_ESCAPE_CONTRAST);
constexpr int BacklightEscape = static_cast<int>(ce::DISPLAY_ESCAPE_BACKLIGHT);

int Escape(int escape, DWORD sub_code, DWORD value, DWORD* answer) {
  const DWORD request[2] = {sub_code, value};
  ce::HDC dc = ce::GetDC(nullptr);
  const int result = ce::ExtEscape(dc, escape, sizeof request, reinterpret_cast<const char*>(request),
                                   sizeof *answer, reinterpret_cast<char*>(answer));
  ce::ReleaseDC(nullptr, dc);
  return result;
}

// The driver's value, or kUnknownLevel when the escape failed: the answer
// word starts unknown and only a value the driver gave in 0..8 counts.
int Get(int escape, DWORD sub_code) {
  DWORD answer = static_cast<DWORD>(kUnknownLevel);
  if (Escape(escape, sub_code, 0, &answer) <= 0 || answer > static_cast<DWORD>(kMaxStep)) return kUnknownLevel;
  return static_cast<int>(answer);
}

void Set(int escape, DWORD sub_code, int value) {
  DWORD ignored = 0;
  Escape(escape, sub_code, static_cast<DWORD>(value), &ignored);
}

}  // namespace

int GetContrastStep() {
  const int value = Get(ContrastEscape, ce::CONTRAST_GET);
  return value == kUnknownLevel ? kUnknownLevel : kMaxStep - value;
}

void SetContrastStep(int step) { Set(ContrastEscape, ce::CONTRAST_SET, kMaxStep - step); }

int GetBatteryLevel() { return Get(BacklightEscape, ce::BACKLIGHT_GET_BATTERY); }
void SetBatteryLevel(int level) { Set(BacklightEscape, ce::BACKLIGHT_SET_BATTERY, level); }
int GetExternalLevel() { return Get(BacklightEscape, ce::BACKLIGHT_GET_EXTERNAL); }
void SetExternalLevel(int level) { Set(BacklightEscape, ce::BACKLIGHT_SET_EXTERNAL, level); }

}  // namespace contrast
