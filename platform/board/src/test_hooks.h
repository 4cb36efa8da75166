// The board's test hooks as its models consult them (ce/board.h sets them).
#pragma once
#include "ce/board.h"

namespace ce::board::hooks {

// True (and one use of the fault spent) when an injected fault covers any of
// [address, address + size) of `space`.
bool TakeAccessFault(AddressSpace space, DWORD address, DWORD size);
bool MappingFails(DWORD physical_address);
bool CounterUnstable();
bool FlashHangs();
bool SpeedChangesFail();
bool DisplayEscapesFail();
void ControllerResets();
void CardSlotCalled(DWORD slot, int request);

}  // namespace ce::board::hooks
