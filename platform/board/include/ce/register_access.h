// Register windows and their accessors: how a driver reaches the board's
// peripherals and the RAM it shares with the platform.
//
// MmMapIoSpace maps a window of the board's physical address space; the
// static kernel addresses (0xA0000000..0xBFFFFFFF, uncached) are reached with
// StaticKernelAddress, in kernel mode only (SetKMode). A register is read and
// written only through the READ_REGISTER_* / WRITE_REGISTER_* accessors, which
// hand the access to the peripheral's model, so that a write has its effect
// (an acknowledge clears, a command locks a flash block, a reset resets).
// Windows of RAM are ordinary memory: both routes to the same RAM reach one
// backing store, and the accessors work on it too.
//
// An access that the board refuses (a kernel address outside kernel mode, a
// fault a test injected) raises AccessViolation, as the processor's data abort
// would.
#pragma once
#include <cstdint>
#include <stdexcept>

#include "ce/types.h"

namespace ce {

using PHYSICAL_ADDRESS = std::uint64_t;

// Null when nothing of the board is at `address` (or the window runs past
// it), or when a test made the mapping fail.
void* MmMapIoSpace(PHYSICAL_ADDRESS address, DWORD size, BOOL cached);
void MmUnmapIoSpace(void* base, DWORD size);

// The kernel's fixed uncached address `kernel_address` as a pointer for the
// accessors (the same pointer each time in a process); null when nothing is
// there.
void* StaticKernelAddress(DWORD kernel_address);

// Switches the calling thread into kernel mode (TRUE) or out; returns the
// mode it was in.
BOOL SetKMode(BOOL kernel);

struct AccessViolation : std::runtime_error {
  explicit AccessViolation(std::uintptr_t at);
  std::uintptr_t address;
};

BYTE READ_REGISTER_UCHAR(const volatile BYTE* reg);
WORD READ_REGISTER_USHORT(const volatile WORD* reg);
DWORD READ_REGISTER_ULONG(const volatile DWORD* reg);
void WRITE_REGISTER_UCHAR(volatile BYTE* reg, BYTE value);
void WRITE_REGISTER_USHORT(volatile WORD* reg, WORD value);
void WRITE_REGISTER_ULONG(volatile DWORD* reg, DWORD value);
// `count` bytes from consecutive addresses starting at `reg`.
void READ_REGISTER_BUFFER_UCHAR(const volatile BYTE* reg, BYTE* buffer, DWORD count);

}  // namespace ce
