// PowerConfigWord (controller register 0xA8): bits 0..23 hold the value,
// bits 24..31 a check byte, the XOR of the three value bytes.
#pragma once
#include "ce/types.h"

namespace qvr {

inline constexpr ce::DWORD kConfigNoIoBoxWake = 0x10;
inline constexpr ce::DWORD kConfigNoRightTriggerWake = 0x20;
inline constexpr ce::DWORD kConfigNoLeftTriggerWake = 0x40;
inline constexpr ce::DWORD kConfigCleared = 0x80;  // cleared at every power-off with a cause
inline constexpr int kConfigCauseShift = 16;       // bits 16..23: cause of the last power-off

inline ce::DWORD ConfigCheckByte(ce::DWORD value) {
  return (value ^ (value >> 8) ^ (value >> 16)) & 0xFF;
}

// The value a register holds; 0 for a register of 0 or one whose check byte
// does not match.
inline ce::DWORD DecodeConfigWord(ce::DWORD raw) {
  const ce::DWORD value = raw & 0xFFFFFF;
  if (raw == 0 || (raw >> 24) != ConfigCheckByte(value)) return 0;
  return value;
}

inline ce::DWORD EncodeConfigWord(ce::DWORD value) {
  value &= 0xFFFFFF;
  return value | (ConfigCheckByte(value) << 24);
}

}  // namespace qvr
