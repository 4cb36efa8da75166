// The board's EEPROM, read through the outside EEPROM library's call. Its
// content is the terminal's hardware/eeprom.bin.
#pragma once
#include "ce/types.h"

namespace ce {

// Reads `size` bytes from byte `address` (device 0, the only one). 0 on
// success; nonzero when the EEPROM cannot be read or the range runs past it.
DWORD E2pRead(DWORD address, DWORD device, void* buffer, DWORD size);

}  // namespace ce
