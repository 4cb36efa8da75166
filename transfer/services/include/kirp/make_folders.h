// Making the folders that a received name needs, level by level.
#pragma once
#include <array>
#include <span>
#include <string_view>

#include "kirp/drive_folder.h"

namespace kirp {

// First-level folders that stand for storage: such a folder is never made
// by a transfer; it must be there, mounted (a storage card, the flash disk).
inline constexpr std::array<std::string_view, 2> kReceivedStorageFolders = {kStorageCard2Folder, "\\FlashDisk"};
inline constexpr std::array<std::string_view, 2> kRequestedStorageFolders = {"\\Storage Card2", "\\FlashDisk"};

// Makes the missing folders of `folder` (a folder part: "\A\B\" or "\A\B"),
// from its first level down; a "\" that is the second byte of a double-byte
// character does not separate. A first level named in `storage` is not
// made. 0, or -1 when a level cannot be made.
int MakeFolderLevels(std::string_view folder, std::span<const std::string_view> storage);

// The folders of the path's folder part, for a received file: a path in the
// root needs none; a path without a folder part or without a file name is
// refused. 0 or -1.
int MakeFolders(std::string_view path);

}  // namespace kirp
