// A request to the power management controller's device QVR1: (open, one
// control code with a 4-byte input, close).
#pragma once
#include "ce/types.h"

namespace qmsdrv {

// The control code's result; FALSE when QVR1: cannot be opened.
ce::BOOL QvrRequest(ce::DWORD code, ce::DWORD input);

}  // namespace qmsdrv
