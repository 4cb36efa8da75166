// Files of the terminal for tests, through the file access layer.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/file.h"

namespace kirp {

// Writes `bytes` to `path` and gives it `attributes`; false when that fails.
bool WriteTestFile(const std::string& path, std::string_view bytes, ce::DWORD attributes = ce::FILE_ATTRIBUTE_NORMAL);
// The whole file, or nothing when it cannot be opened.
std::optional<std::string> ReadTestFile(const std::string& path);
// The attributes, or INVALID_FILE_ATTRIBUTES when the file is not there.
ce::DWORD TestFileAttributes(const std::string& path);
// The names in a folder (UTF-8), in the platform's order.
std::vector<std::string> FolderNames(std::u16string_view folder);

}  // namespace kirp
