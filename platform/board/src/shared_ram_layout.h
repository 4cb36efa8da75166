// What the platform's own code keeps in the RAM it shares with the drivers
// (offsets in the area; words little-endian, byte by byte).
#pragma once
#include "ce/types.h"

namespace ce::board::ram_layout {

// Power-key hold time, in units of 500 ms.
inline constexpr DWORD kPowerKeyHoldTime = 0x32E;
inline constexpr DWORD kDefaultPowerKeyHoldTime = 4;
// The two sets of backup-battery thresholds (six words each), and the
// standard values the platform starts with.
inline constexpr DWORD kBackupThresholdsA = 0x646;
inline constexpr DWORD kBackupThresholdsB = 0x65E;
inline constexpr DWORD kStandardThresholdA = 3700;
inline constexpr DWORD kStandardThresholdB = 3670;

}  // namespace ce::board::ram_layout
