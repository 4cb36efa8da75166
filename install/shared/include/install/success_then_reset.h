// The end of an installation that resets: the success message is shown on a
// thread of its own while the calling thread waits five seconds and
// soft-resets the terminal; the reset does not wait for the message.
#pragma once
#include "ce/window_types.h"

namespace install {

inline constexpr ce::DWORD kResetDelayMs = 5000;

// Returns only when the reset did not happen (no system library device).
void ShowSuccessThenReset(ce::HWND owner, const char16_t* text, ce::UINT box_type);

}  // namespace install
