// Splitting a path of 8-bit text in the system code page into drive, folder,
// base name and extension without breaking double-byte characters, and the
// move-aside name of a file that cannot be overwritten.
#pragma once
#include <string>
#include <string_view>

namespace kirp {

inline constexpr std::size_t kPathPartMax = 511;  // a longer part stays empty

struct PathParts {
  std::string drive;      // "X:" when the second character is ':'
  std::string folder;     // first to last separator, both included; "\" put in front of a relative folder
  std::string base_name;  // behind the last separator (or the drive), without the extension
  std::string extension;  // the last '.' and what follows, when that is "." and up to three more characters
};

// The path ends at its first NUL. The scan runs forward from the start,
// stepping over double-byte characters, so that a trail byte 0x5C is never
// taken for a separator.
PathParts SplitPath(std::string_view path);

// The name a file is moved aside to when it cannot be overwritten: a
// three-letter extension of the base name becomes "#$%", any other name gets
// ".#$%" appended, so that the new name stays in the file's folder. Empty for
// a path without a file name.
std::string MoveAsideName(std::string_view path);

}  // namespace kirp
