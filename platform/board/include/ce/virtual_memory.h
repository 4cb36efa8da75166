// Virtual memory as drivers use it to reach the board: reserve a range of
// address space, then copy a kernel (or physical) address of the board into
// it. A copied range of a peripheral's registers is reached through the
// register accessors (ce/register_access.h) like any register window; a
// copied range of RAM is the RAM itself, shared with whoever else maps it
// (the DMA controller writes the frame buffers that a driver has copied into
// its own address space).
#pragma once
#include "ce/types.h"

namespace ce {

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_DECOMMIT = 0x4000;
inline constexpr DWORD MEM_RELEASE = 0x8000;

inline constexpr DWORD PAGE_NOACCESS = 0x01;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_NOCACHE = 0x200;
inline constexpr DWORD PAGE_PHYSICAL = 0x400;  // VirtualCopy: the source is a physical address >> 8

// Reserves `size` bytes (whole pages) of inaccessible address space
// (MEM_RESERVE; `address` must be null), or commits read-write memory
// (MEM_COMMIT). Null with 87 or 8 on failure.
void* VirtualAlloc(void* address, DWORD size, DWORD type, DWORD protect);

// Maps `size` bytes of the board at `source` (a static kernel address, or a
// physical address >> 8 with PAGE_PHYSICAL) at `dest`, which must be
// page-aligned and lie in a range that VirtualAlloc reserved. FALSE with 87
// when the range was not reserved or nothing of the board is at `source`.
BOOL VirtualCopy(void* dest, void* source, DWORD size, DWORD protect);

// MEM_DECOMMIT: `size` bytes at `address` become inaccessible again (what was
// copied there is unmapped); MEM_RELEASE (size 0): the whole reservation that
// starts at `address` goes. FALSE with 87 for an address that VirtualAlloc
// did not give.
BOOL VirtualFree(void* address, DWORD size, DWORD free_type);

}  // namespace ce
