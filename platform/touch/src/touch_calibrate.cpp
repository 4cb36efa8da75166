// The calibration screen's stand-in: the panel's points become the recorded
// calibration.
#include "ce/touch.h"

#include <string>

#include "ce/registry.h"
#include "ce/terminal.h"
#include "ce/text.h"

namespace ce {

BOOL TouchCalibrate() {
  std::string points = kDefaultTouchPoints;
  // The default points serve both when no terminal is current and when the setting is absent.
  if (Terminal::HasCurrent()) points = Terminal::Current().Conf().Get("touch_points", points);
  // Leaving here, before the key is created, keeps an earlier calibration as it was.
  if (points.empty() || points == "none") return 0;
  const std::u16string text = Utf8ToUtf16(points);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTouchKey, 0, &key, nullptr) != ERROR_SUCCESS) return 0;
  // The size counts bytes and includes the terminating zero.
  const LONG r = RegSetValueEx(key, kCalibrationValue, REG_SZ, text.c_str(),
                               static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace ce
