// The power management controller's registers the driver uses (offsets in
// its register window) and the bits of its status and enable words.
#pragma once
#include "ce/types.h"

namespace qvr {

constexpr ce::DWORD kBeforeSuspend = 0x70;
constexpr ce::DWORD kResumeBits = 0x78;
constexpr ce::DWORD kStatus = 0x84;
constexpr ce::DWORD kPending = 0x90;
constexpr ce::DWORD kEnable = 0x94;
constexpr ce::DWORD kCauses = 0x98;
constexpr ce::DWORD kReset = 0xA0;
constexpr ce::DWORD kResetKey = 0xA4;
constexpr ce::DWORD kConfig = 0xA8;

constexpr ce::DWORD kStatusPowerOff = 0x10;
constexpr ce::DWORD kPowerKey = 0x40;  // status: the key is held down; enable: its interrupt

// The causes the driver enables when it starts and again at every resume:
// all that it handles but the power key, whose interrupt waits until the key
// has been let go once (KeyReleaseWatch).
constexpr ce::DWORD kRunningCauses = 0x1043E;
static_assert((kRunningCauses & kPowerKey) == 0);

}  // namespace qvr
