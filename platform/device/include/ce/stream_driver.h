// The stream-driver interface: what a driver library exports for the device
// manager, which loads drivers listed under HKLM\Drivers\BuiltIn\<name>
// (values Dll, Prefix, Index, Order) and calls their entry points by name,
// the three-letter prefix and an underscore before each (QMS_Init, ...).
//
// Contexts are pointer-sized here (the host is 64-bit); a driver returns 0 from
// Init or Open to refuse.
#pragma once
#include <cstdint>

#include "ce/types.h"

namespace ce {

using DriverContext = std::uintptr_t;

using StreamInitFn = DriverContext (*)(const char16_t* registry_path, const void* bus_context);
using StreamDeinitFn = BOOL (*)(DriverContext device);
using StreamOpenFn = DriverContext (*)(DriverContext device, DWORD access, DWORD share);
using StreamCloseFn = BOOL (*)(DriverContext open);
using StreamReadFn = DWORD (*)(DriverContext open, void* buffer, DWORD size);          // 0xFFFFFFFF on failure
using StreamWriteFn = DWORD (*)(DriverContext open, const void* buffer, DWORD size);   // 0xFFFFFFFF on failure
using StreamSeekFn = DWORD (*)(DriverContext open, LONG distance, DWORD method);       // 0xFFFFFFFF on failure
using StreamIoControlFn = BOOL (*)(DriverContext open, DWORD code, BYTE* in, DWORD in_size, BYTE* out,
                                   DWORD out_size, DWORD* returned);
using StreamPowerFn = void (*)(DriverContext device);

// The ten entry points' names after the prefix and underscore.
inline constexpr const char* kStreamEntryNames[] = {"Init",  "Deinit", "Open",      "Close",     "Read",
                                                    "Write", "Seek",   "IOControl", "PowerDown", "PowerUp"};

}  // namespace ce
