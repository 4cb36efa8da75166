// The touch panel's calibration. The platform's calibration screen has the
// operator tap its targets and records the result as the text
// `CalibrationData` of HKLM "HARDWARE\DEVICEMAP\TOUCH", which the touch
// driver reads at its start.
//
// On the simulated terminal the taps are the panel's points of terminal.conf
// `touch_points` (the text recorded); unset, the panel's own points
// kDefaultTouchPoints; "none" stands for an operator who leaves the screen
// without calibrating.
#pragma once
#include "ce/types.h"

namespace ce {

inline constexpr char16_t kTouchKey[] = u"HARDWARE\\DEVICEMAP\\TOUCH";
inline constexpr char16_t kCalibrationValue[] = u"CalibrationData";
inline constexpr char kDefaultTouchPoints[] = "511,518 186,189 190,846 833,846 833,188";

// Runs the calibration screen: non-zero when a calibration was made and
// recorded, 0 when the operator left it or the registry could not take it.
BOOL TouchCalibrate();

}  // namespace ce
