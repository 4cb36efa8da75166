#include "kirp/make_folders.h"

#include <cstdint>
#include <string>

#include "ce/file.h"
#include "ce/text.h"
#include "kirp/file_access.h"
#include "kirp/name_compare.h"
#include "kirp/split_path.h"

namespace kirp {

namespace {

// 1 an existing folder, 0 nothing there, -1 something else (a file, or a
// name outside the tree).
int FolderState(const std::string& path) {
  ce::DWORD attributes = 0;
  if (GetAttributes(path, &attributes) == 0) return (attributes & ce::FILE_ATTRIBUTE_DIRECTORY) ? 1 : -1;
  return ToPlatformPath(path) ? 0 : -1;
}

bool IsStorage(std::string_view level, std::span<const std::string_view> storage) {
  for (const std::string_view name : storage) {
    if (EqualNoCase(level, name) == 0) return true;
  }
  return false;
}

}  // namespace

int MakeFolderLevels(std::string_view folder, std::span<const std::string_view> storage) {
  folder = folder.substr(0, folder.find('\0'));
  bool first_level = true;
  std::size_t level_start = 0;  // where the current level's name begins
  for (std::size_t i = 0; i <= folder.size();) {
    const bool end = i == folder.size();
    if (!end && ce::Cp932CharLength(folder, i) == 2) {
      i += 2;
      continue;
    }
    if (end || folder[i] == '\\') {
      if (i == level_start) {
        // The root before the first separator, or a trailing separator; an
        // empty level in the middle ("\\") names nothing.
        if (i != 0 && !end) return -1;
      } else {
        const std::string level(folder.substr(0, i));
        const int state = FolderState(level);
        if (state < 0) return -1;
        if (state == 0) {
          if (first_level && IsStorage(level, storage)) return -1;
          auto wide = ToPlatformPath(level);
          if (!wide || !ce::CreateDirectory(*wide)) return -1;
        }
        first_level = false;
      }
      level_start = i + 1;
    }
    ++i;
  }
  return 0;
}

int MakeFolders(std::string_view path) {
  const PathParts parts = SplitPath(path);
  if (parts.folder == "\\") return 0;
  if (parts.folder.empty() || (parts.base_name.empty() && parts.extension.empty())) return -1;
  return MakeFolderLevels(parts.folder, kReceivedStorageFolders);
}

}  // namespace kirp
