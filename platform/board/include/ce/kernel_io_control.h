// KernelIoControl: requests to the platform's hardware layer.
#pragma once
#include "ce/types.h"

namespace ce {

// The processor speed: input one DWORD, 1 high speed, 2 normal speed.
inline constexpr DWORD IOCTL_HAL_CPU_SPEED = 0x01013E8C;
inline constexpr DWORD HAL_CPU_SPEED_HIGH = 1;
inline constexpr DWORD HAL_CPU_SPEED_NORMAL = 2;

// FALSE with 50 for a code the hardware layer does not know, 87 for a bad
// input.
BOOL KernelIoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned);

}  // namespace ce
