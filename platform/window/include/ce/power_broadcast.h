// Power events to the programs: the platform's suspend and resume call this
// so that every top-level window of the terminal gets WM_POWERBROADCAST with
// the event (PBT_APMRESUMESUSPEND after a resume), posted to its thread.
#pragma once
#include "ce/window_types.h"

namespace ce {

// Posts WM_POWERBROADCAST(event, 0) to every top-level window of every
// process of the terminal; returns the number of windows it reached.
int BroadcastPowerEvent(WPARAM event);

}  // namespace ce
