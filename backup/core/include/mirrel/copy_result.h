// What a copy run (send or receive, or one step of it) ends with, and which
// items the operator chose.
#pragma once
#include <array>

#include "ce/types.h"

namespace mirrel {

// The run's result; also the exit code in command-line mode.
enum CopyResult : ce::DWORD {
  kCopyDone = 0,
  kCopyCancelled = 27,
  kSendFailed = 28,
  kReceiveFailed = 29,
  kRegistryRestored = 30,  // received, registry keys restored (command-line mode)
};

// The items of a send, by index; 1, 2 and 8 are never set.
inline constexpr int kSelectionCount = 10;
inline constexpr int kRamDisk = 0;
inline constexpr int kFlashDisk = 3;
inline constexpr int kDateAndTime = 4;
inline constexpr int kRegistryAll = 5;
inline constexpr int kRegistryUser = 6;
inline constexpr int kRegistrySystem = 7;
inline constexpr int kDatabases = 9;
using SelectionFlags = std::array<bool, kSelectionCount>;

}  // namespace mirrel
