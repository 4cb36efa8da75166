// The step gauges of Contrast (GAUGECLASS to GAUGE4CLASS).
#pragma once
#include "ce/window_types.h"

namespace contrast {

void RegisterGaugeClasses(ce::HINSTANCE instance);

}  // namespace contrast
