// The interrupt controller as a driver's interrupt thread sees it: a system
// interrupt number (SYSINTR) bound to an event, signalled when the board's
// source asserts its line; the interrupt stays masked until the driver says
// it is done. The processor's own interrupts can be switched off around a
// critical sequence.
#pragma once
#include "ce/handle.h"
#include "ce/types.h"

namespace ce {

// Binds `sysintr` (1..63) to `event` (an auto-reset event the caller keeps
// open) and enables it. FALSE with 87 for a bad number or a number already
// bound in this process.
BOOL InterruptInitialize(DWORD sysintr, HANDLE event, void* data, DWORD size);
// The driver has handled the interrupt: it may be signalled again.
void InterruptDone(DWORD sysintr);
// Disables the interrupt and unbinds its event.
void InterruptDisable(DWORD sysintr);

// Whether `sysintr` has been signalled and its driver is not done with it yet
// (for tests that wait until an interrupt has been handled).
bool InterruptInService(DWORD sysintr);

// The processor's normal and fast interrupts, for the calling process: while
// they are off no interrupt event is signalled.
void INTERRUPTS_OFF();
void INTERRUPTS_ON();
bool InterruptsAreOn();

}  // namespace ce
