// Drive letters as a host names them ("C:\"), mapped to the folders of the
// terminal's file tree that stand for them, with their size and free space.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kirp {

// The drive folders when the settings name none: C \Windows, D the storage
// card "\ﾒﾓﾘ ｶｰﾄﾞ", E the second card "\ﾒﾓﾘ ｶｰﾄﾞ2", F \FlashDisk, any other
// letter the root. Text in the system code page.
inline constexpr std::string_view kStorageCardFolder = "\\\xD2\xD3\xD8 \xB6\xB0\xC4\xDE";
inline constexpr std::string_view kStorageCard2Folder = "\\\xD2\xD3\xD8 \xB6\xB0\xC4\xDE" "2";
std::string DefaultDriveFolder(char letter);

// Reads the folder setting of a drive letter ("A" to "Z"), in the system
// code page; nothing when it is not set. The program's settings reader.
using DriveSettingReader = std::optional<std::string> (*)(int letter);

struct DriveFolder {
  std::string folder;
  std::uint32_t total_bytes = 0;  // the low 32 bits of the platform's counts
  std::uint32_t free_bytes = 0;
};

// The folder of the drive named by the first character of `drive` (a
// letter in either case): its setting, else its default folder; with the
// folder's total and free bytes. Nothing when the folder is not there (no
// storage card) or the platform cannot tell its space.
std::optional<DriveFolder> DriveToFolder(std::string_view drive, DriveSettingReader read_setting);

}  // namespace kirp
