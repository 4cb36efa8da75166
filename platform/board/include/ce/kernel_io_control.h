// KernelIoControl: requests to the platform's hardware layer.
#pragma once
#include "ce/types.h"

namespace ce {

// The processor speed: input one DWORD, 1 high speed, 2 normal speed.
inline constexpr DWORD IOCTL_HAL_CPU_SPEED = 0x01013E8C;
inline constexpr DWORD HAL_CPU_SPEED_HIGH = 1;
inline constexpr DWORD HAL_CPU_SPEED_NORMAL = 2;

// The device information query: input one DWORD selector, output UTF-16
// text with its terminator. SPI_GETPLATFORMTYPE gives the platform type,
// terminal.conf `platform_type` (the terminal's own, "KORMAST", when unset);
// FALSE with 122 when the output is too small for it.
inline constexpr DWORD IOCTL_HAL_GET_DEVICE_INFO = 0x01010004;
inline constexpr DWORD SPI_GETPLATFORMTYPE = 257;
inline constexpr char kDefaultPlatformType[] = "KORMAST";

// FALSE with 50 for a code the hardware layer does not know, 87 for a bad
// input.
BOOL KernelIoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned);

}  // namespace ce
