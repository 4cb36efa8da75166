// The hardware layer's requests: the processor speed and the device
// information.
#include "ce/kernel_io_control.h"

#include <cstring>

#include "ce/board.h"
#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "test_hooks.h"

namespace ce {

namespace {

// Answers with the platform type as UTF-16 text, terminator included. Without a current terminal
// the default type is used. On failure `*returned` keeps the 0 that KernelIoControl stored, so a
// buffer that is too small does not tell the caller the size needed.
BOOL DeviceInfo(const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) {
  DWORD selector = 0;
  if (in == nullptr || in_size != sizeof selector) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(&selector, in, sizeof selector);
  if (selector != SPI_GETPLATFORMTYPE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  std::string type = kDefaultPlatformType;
  if (Terminal::HasCurrent()) type = Terminal::Current().Conf().Get("platform_type", type);
  std::u16string text = Utf8ToUtf16(type);
  text.push_back(u'\0');
  // Bytes, not characters: a three-letter type and its terminator need 4 * 2 = 8.
  const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(char16_t));
  if (out == nullptr || out_size < bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, text.data(), bytes);
  if (returned) *returned = bytes;
  return 1;
}

}  // namespace

BOOL KernelIoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) {
  // Cleared before the request is examined, so every failing path reports 0 bytes.
  if (returned) *returned = 0;
  if (code == IOCTL_HAL_GET_DEVICE_INFO) return DeviceInfo(in, in_size, out, out_size, returned);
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
  // Speed and count change in one step on the board's state. The count also rises when the
  // requested speed is already set, so it counts accepted requests rather than transitions.
  board->Change([&](board::BoardState& s) {
    s.cpu_speed = speed;
    ++s.cpu_speed_changes;
  });
  return 1;
}

}  // namespace ce
