// What each backlight page shares with its level gauge, kept while the
// program runs (the pages come and go with their tabs): the level the page
// remembers while a raised sensor level caps what it shows, the flag that
// makes its next timer tick show the level again, and the sensor level its
// gauge read last.
#pragma once
#include "ce/types.h"

namespace contrast {

inline constexpr int kNoLevel = -1;

struct LevelView {
  int remembered = kNoLevel;
  bool refresh = false;
  ce::DWORD sensor_level = 0;
};

LevelView& BatteryView();
LevelView& ExternalView();

}  // namespace contrast
