// QVR1:, the power management controller driver's device: its control codes,
// the command words of QVR_CODE_COMMAND, its registry key and values, and the
// RAM area the platform shares with its drivers (PlatformSharedArea).
#pragma once
#include <cstdint>

// Control codes.
inline constexpr std::uint32_t QVR_CODE_COMMAND = 0x80000000;      // in: exactly 4 bytes, a QvrCommand
inline constexpr std::uint32_t QVR_CODE_SYNC_RESET = 0x80000004;   // in: exactly 4 bytes; does not return
inline constexpr std::uint32_t QVR_CODE_RESET = 0x80000008;        // does not return
inline constexpr std::uint32_t QVR_CODE_RELOAD_WAKE = 0x8000000C;  // copies the wake-up values into the controller

// QvrCommand words.
using QvrCommand = std::uint32_t;
inline constexpr QvrCommand QVR_CMD_SPEED_NORMAL = 0x00010000;
inline constexpr QvrCommand QVR_CMD_SPEED_HIGH = 0x00010001;
inline constexpr QvrCommand QVR_CMD_POWER_OFF = 0x00020000;
inline constexpr QvrCommand QVR_CMD_POWER_OFF_KEEP = 0x00020001;
inline constexpr QvrCommand QVR_CMD_SUSPEND = 0x00200000;
inline constexpr QvrCommand QVR_CMD_QUERY_SPEED = 0x10000000;  // result TRUE while the recorded speed is high

// The driver's registry key (HKEY_LOCAL_MACHINE) and values, all DWORDs.
inline constexpr char16_t kQvrRegistryKey[] = u"Drivers\\BuiltIn\\qvr";
inline constexpr char16_t kQvrPowerOffKeyDisable[] = u"PowerOffKeyDisable";
inline constexpr char16_t kQvrPowerOffKeyReadyTime[] = u"PowerOffKeyReadyTime";
inline constexpr char16_t kQvrPowerKeySenseTime[] = u"PowerKeySenseTime";
inline constexpr char16_t kQvrIoBoxWakeupDisable[] = u"IoBoxWakeupDisable";
inline constexpr char16_t kQvrRightTrgKeyWakeupDisable[] = u"RightTrgKeyWakeupDisable";
inline constexpr char16_t kQvrLeftTrgKeyWakeupDisable[] = u"LeftTrgKeyWakeupDisable";
inline constexpr char16_t kQvrSysintr[] = u"Sysintr";
inline constexpr char16_t kQvrPriority256[] = u"Priority256";
