// The drive part of a path ("C:"), which a host may put in front of the
// terminal's names, taken off or put on. Both rebuild the path from its
// parts (SplitPath): a relative folder gets its leading separator.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kirp {

// The folder that a name without a folder is looked up in.
inline constexpr std::string_view kWindowsFolder = "\\windows";

// The path without its drive part: folder, base name and extension, when
// they fit into `size` bytes with the NUL behind them; else the path as it is.
std::string DropDrive(std::string_view path, std::size_t size);
// "C:" and the path without its drive part, when that fits into `size` bytes
// with the NUL behind it; else the path as it is.
std::string AddDriveC(std::string_view path, std::size_t size);

}  // namespace kirp
