// The hardware layer's requests: the processor speed.
#include "ce/kernel_io_control.h"

#include <cstring>

#include "ce/board.h"
#include "ce/last_error.h"
#include "test_hooks.h"

namespace ce {

BOOL KernelIoControl(DWORD code, void* in, DWORD in_size, void*, DWORD, DWORD* returned) {
  if (returned) *returned = 0;
  if (code != IOCTL_HAL_CPU_SPEED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  DWORD speed = 0;
  if (in == nullptr || in_size != sizeof speed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(&speed, in, sizeof speed);
  if (speed != HAL_CPU_SPEED_HIGH && speed != HAL_CPU_SPEED_NORMAL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto board = board::Board::Current();
  if (!board || board::hooks::SpeedChangesFail()) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  board->Change([&](board::BoardState& s) {
    s.cpu_speed = speed;
    ++s.cpu_speed_changes;
  });
  return 1;
}

}  // namespace ce
