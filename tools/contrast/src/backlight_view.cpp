/*
 * Each accessor hands out one static view, created on first call.
 */
#include "backlight_view.h"

namespace contrast {

LevelView& BatteryView() {
  static LevelView view;
  return view;
}

LevelView& ExternalView() {
  static LevelView view;
  return view;
}

}  // namespace contrast
