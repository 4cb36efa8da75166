#include "kirp/drive_part.h"

#include "kirp/split_path.h"

namespace kirp {

namespace {

// Folder, base name and extension of `path`; nothing for a path whose parts
// SplitPath cannot hold (the path then stays as it is).
std::string WithoutDrive(std::string_view path, bool* whole) {
  path = path.substr(0, path.find('\0'));
  *whole = path.size() <= kPathPartMax;
  if (!*whole) return {};
  const PathParts parts = SplitPath(path);
  return parts.folder + parts.base_name + parts.extension;
}

}  // namespace

std::string DropDrive(std::string_view path, std::size_t size) {
  bool whole = false;
  std::string rebuilt = WithoutDrive(path, &whole);
  if (!whole || rebuilt.size() >= size) return std::string(path.substr(0, path.find('\0')));
  return rebuilt;
}

std::string AddDriveC(std::string_view path, std::size_t size) {
  bool whole = false;
  std::string rebuilt = WithoutDrive(path, &whole);
  if (!whole || rebuilt.size() + 2 >= size) return std::string(path.substr(0, path.find('\0')));
  return "C:" + rebuilt;
}

}  // namespace kirp
