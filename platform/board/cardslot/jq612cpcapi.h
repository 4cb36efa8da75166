// The platform's card-slot library (its stand-in): takes the card in a slot
// out of service, as if it were pulled out, and puts it back, so that the
// platform detects it anew and loads its driver from the card keys.
#pragma once
#include "ce/types.h"

extern "C" {
// remove 1: out of service; 0: back in service. Answers TRUE.
ce::BOOL Jq6xxCardRemove(ce::DWORD slot, ce::DWORD remove);
// Nonzero while the card in the slot is out of service.
ce::BOOL Jq6xxIsCardRemove(ce::DWORD slot);
}
