// What the window commands of the terminal tool share.
#pragma once
#include <string>

#include "ce/operate.h"

namespace termsim {

// The window an operator names on the command line (title, class or 0x
// handle), or null after telling that there is none.
ce::HWND WindowNamed(const std::string& dir, const std::string& name);
// Tells an action's failure; the tool's exit status (0 or 1).
int Outcome(const ce::operate::Result& result);

}  // namespace termsim
