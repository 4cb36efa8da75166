// The program's settings under HKEY_CURRENT_USER `Software\ORVIK\KIRP` (and
// its `DRIVE` sub-key), read only, each value with the key opened for it
// alone and closed after it.
//
// Index: 0 BAUD, 1 DEVNM, 2 DISP, 3 CONWAIT, 4 RECVWAIT, 5 DISCONWAIT,
// 10 PORT, 11 ADDR; a capital letter "A".."Z" reads that letter's value of
// the DRIVE sub-key; every other index reads DEVNM.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ce/types.h"

namespace kirp {

inline constexpr int kSettingBaud = 0;
inline constexpr int kSettingDeviceName = 1;
inline constexpr int kSettingDisp = 2;
inline constexpr int kSettingConnectWait = 3;
inline constexpr int kSettingReceiveWait = 4;
inline constexpr int kSettingDisconnectWait = 5;
inline constexpr int kSettingPort = 10;
inline constexpr int kSettingAddress = 11;

inline constexpr const char16_t* kSettingsKey = u"Software\\ORVIK\\KIRP";
inline constexpr const char16_t* kDriveSettingsKey = u"Software\\ORVIK\\KIRP\\DRIVE";

// Reads one value as stored: `size` in, the buffer's room in bytes; out, the
// value's size. Returns 0 or the platform's error (2 when missing, 234 when
// the buffer is too small).
ce::LONG ReadSetting(int index, ce::DWORD* type, void* buffer, ce::DWORD* size);

// A DWORD value; nothing when it is missing, unreadable or of another type.
std::optional<std::uint32_t> ReadNumberSetting(int index);

// A string value in the system code page; nothing when it is missing,
// unreadable, of another type, not convertible, or longer than its limit in
// bytes: DEVNM 9, ADDR 15, a DRIVE letter 19.
std::optional<std::string> ReadTextSetting(int index);

}  // namespace kirp
