// PlatformSharedArea: 2816 bytes of RAM that the platform's kernel code, the
// power management controller driver and the system library driver share, at
// physical address 0xA1F1B000 (also the kernel's fixed uncached address).
// Every field is stored byte by byte, little-endian, without alignment.
#pragma once
#include <cstdint>

namespace shared_area {

inline constexpr std::uint32_t kAddress = 0xA1F1B000;
inline constexpr std::uint32_t kSize = 2816;

inline constexpr std::uint32_t kSpeedLimitMeasure = 0x31A;  // u32, compared with the speed limit
inline constexpr std::uint32_t kPowerKeyHoldTime = 0x32E;   // u32, units of 500 ms
inline constexpr std::uint32_t kResumeMark = 0x332;         // u32, 1 at every resume
inline constexpr std::uint32_t kStartupClear0 = 0x34A;      // byte, 0 at start-up
inline constexpr std::uint32_t kStartupClear1 = 0x34B;      // byte, 0 at start-up
inline constexpr std::uint32_t kBackupLock = 0x63A;         // byte: nonzero while thresholds change
inline constexpr std::uint32_t kBackupSelector = 0x640;     // byte: nonzero compares with set B
inline constexpr std::uint32_t kBackupChanged = 0x641;      // byte: 1 after every change request
inline constexpr std::uint32_t kBackupSetA = 0x646;         // 6 u32
inline constexpr std::uint32_t kBackupSetB = 0x65E;         // 6 u32
inline constexpr std::uint32_t kPowerKeyMark = 0x814;       // u32, bit 0
inline constexpr std::uint32_t kIdleProfilerSwitch = 0x8FC; // u32

inline std::uint32_t ReadWord(const volatile std::uint8_t* area, std::uint32_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | area[offset + i];
  return v;
}

inline void WriteWord(volatile std::uint8_t* area, std::uint32_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) area[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A lock byte (kBackupLock) is taken and given back by the platform's own
// code while a driver looks at it on another thread: each access is one
// atomic byte, and what the holder wrote before it gave the lock back is seen
// by the next taker.
inline std::uint8_t ReadLockByte(const volatile std::uint8_t* area, std::uint32_t offset) {
  return __atomic_load_n(&area[offset], __ATOMIC_ACQUIRE);
}
inline void WriteLockByte(volatile std::uint8_t* area, std::uint32_t offset, std::uint8_t value) {
  __atomic_store_n(&area[offset], value, __ATOMIC_RELEASE);
}

}  // namespace shared_area
