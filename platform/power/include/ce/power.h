// The terminal's power as the platform's power manager runs it: suspend and
// resume, the readiness of the platform's API sets, and what comes before a
// power-off. The core functions that the
// set's drivers know only by number are named here by their role.
//
// A suspend runs every driver's PowerDown, holds the terminal off until a
// wake source (ce/board.h RequestWake: `termsim wake`, the power key), then
// runs every driver's PowerUp and returns. Who the drivers are, and how the
// terminal's programs are held while it is off, the device host says with
// SetPowerHandlers; without handlers only the board goes off and on.
#pragma once
#include <functional>

#include "ce/types.h"

namespace ce {

// Suspends the system; returns after resume. One suspend at a time: a second
// caller waits, then suspends the terminal again.
void SuspendSystem();

// Whether API set `set` of the platform is ready (all are, unless a test says
// otherwise).
BOOL IsApiSetReady(DWORD set);

// Comes before a program's power-off: the registry's changes are made durable.
void PrepareForPowerOff();

struct PowerHandlers {
  std::function<void()> power_down;  // every driver's PowerDown
  std::function<void()> power_up;    // every driver's PowerUp
  std::function<void()> halt;        // hold the terminal's programs while it is off
  std::function<void()> resume;      // let them run again
};
void SetPowerHandlers(PowerHandlers handlers);

// Test hook: API set `set` reads as not ready while `ready` is false.
void SetApiSetReady(DWORD set, bool ready);

}  // namespace ce
