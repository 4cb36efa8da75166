// The multi-line check boxes of Contrast (MultilineCheckbox, bound to the
// dim enable flag, and MultilineCheckbox2, bound to switch-off on battery).
#pragma once
#include "ce/window_types.h"

namespace contrast {

void RegisterCheckboxClasses(ce::HINSTANCE instance);

}  // namespace contrast
