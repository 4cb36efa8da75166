/*
 * Maps a drive letter to a folder of the device and asks the platform for the sizes of the volume
 * behind it; a setting from the caller's reader wins over the built-in folder.
 */
#include "kirp/drive_folder.h"

#include "ce/file.h"
#include "kirp/file_access.h"

namespace kirp {

std::string DefaultDriveFolder(char letter) {
  switch (letter) {
    case 'C': return "\\Windows";
    case 'D': return std::string(kStorageCardFolder);
    case 'E': return std::string(kStorageCard2Folder);
    case 'F': return "\\FlashDisk";
    default: return "\\";
  }
}

std::optional<DriveFolder> DriveToFolder(std::string_view drive, DriveSettingReader read_setting) {
  if (drive.empty()) return std::nullopt;
  char letter = drive[0];
  // Only the first character counts, so "c:" and "C" give the same drive.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  std::optional<std::string> setting;
  if (letter >= 'A' && letter <= 'Z' && read_setting != nullptr) setting = read_setting(letter);
  DriveFolder result;
  // A character that is no letter never reaches the reader and falls through to the root folder.
  result.folder = setting ? *setting : DefaultDriveFolder(letter);
  auto wide = ToPlatformPath(result.folder);
  std::uint64_t free_to_caller = 0, total = 0, total_free = 0;
  // A folder that does not exist, such as that of a card not inserted, fails here, so the caller
  // gets no folder at all.
  if (!wide || !ce::GetDiskFreeSpaceEx(*wide, &free_to_caller, &total, &total_free)) return std::nullopt;
  result.total_bytes = static_cast<std::uint32_t>(total);
  result.free_bytes = static_cast<std::uint32_t>(total_free);
  return result;
}

}  // namespace kirp
