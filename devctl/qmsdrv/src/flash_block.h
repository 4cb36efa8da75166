// Reads of the flash information block (1024 bytes at the kernel's fixed
// address 0xBA2C0000): only the fields of its table, serialised between
// processes by the named mutex EromMutex and between this driver's requests
// by its flash lock.
#pragma once
#include "ce/types.h"

namespace qmsdrv {

struct QmsDriver;

inline constexpr int kFlashReadDone = 0;
inline constexpr int kFlashReadMemoryFault = 2;
inline constexpr int kFlashReadRefused = 3;

// Reads `count` 16-bit words from word `first` into `out` (which is zeroed
// first and stays zero unless the read succeeds).
int ReadFlashBlock(QmsDriver& driver, ce::DWORD first, ce::DWORD count, ce::WORD* out);

}  // namespace qmsdrv
