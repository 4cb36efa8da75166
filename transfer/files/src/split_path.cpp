/*
 * Cuts a path into drive, folder, base name and extension, and builds the move-aside name from
 * those parts. It steps by characters because the second byte of a Shift-JIS character can equal
 * "\" and would otherwise be taken for a separator.
 */
#include "kirp/split_path.h"

#include <cstdint>

#include "ce/text.h"

namespace kirp {

namespace {

std::string_view UpToNul(std::string_view path) { return path.substr(0, path.find('\0')); }

bool LeadAt(std::string_view s, std::size_t i) { return ce::Cp932CharLength(s, i) == 2; }

// A part that is too long becomes empty rather than cut, so it cannot name a different file.
std::string Bounded(std::string text) { return text.size() > kPathPartMax ? std::string() : text; }

// Characters (not bytes) in `s`.
std::size_t CharacterCount(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += ce::Cp932CharLength(s, i)) ++count;
  return count;
}

}  // namespace

PathParts SplitPath(std::string_view whole) {
  const std::string_view path = UpToNul(whole);
  PathParts parts;
  std::size_t body = 0;
  if (path.size() >= 2 && !LeadAt(path, 0) && path[1] == ':') {
    parts.drive = std::string(path.substr(0, 2));
    body = 2;
  }
  std::size_t last_separator = std::string_view::npos;
  std::size_t last_dot = std::string_view::npos;
  for (std::size_t i = body; i < path.size();) {
    if (LeadAt(path, i)) {
      i += 2;
      continue;
    }
    if (path[i] == '\\') {
      last_separator = i;
      // A dot in a folder name is forgotten here, so "\A.B\C" has no extension.
      last_dot = std::string_view::npos;
    } else if (path[i] == '.') {
      last_dot = i;
    }
    ++i;
  }
  std::size_t name = body;
  if (last_separator != std::string_view::npos) {
    std::string folder(path.substr(body, last_separator + 1 - body));
    // The folder always starts with a separator: "DATA\X.TXT" gives "\DATA\".
    if (folder.front() != '\\') folder.insert(folder.begin(), '\\');
    parts.folder = Bounded(std::move(folder));
    name = last_separator + 1;
  }
  std::size_t name_end = path.size();
  // The extension holds at most 4 bytes with its dot; "X.HTML" has 5, so all of it becomes the
  // base name.
  if (last_dot != std::string_view::npos && path.size() - last_dot <= 4) {
    parts.extension = std::string(path.substr(last_dot));
    name_end = last_dot;
  }
  parts.base_name = Bounded(std::string(path.substr(name, name_end - name)));
  return parts;
}

std::string MoveAsideName(std::string_view whole) {
  const std::string_view path = UpToNul(whole);
  const PathParts parts = SplitPath(path);
  // A path to a folder alone gives an empty name, which ToPlatformPath then refuses.
  if (parts.base_name.empty() && parts.extension.empty()) return {};
  // "." and three characters: the three become "#$%".
  if (parts.extension.size() >= 2 && CharacterCount(std::string_view(parts.extension).substr(1)) == 3) {
    return std::string(path.substr(0, path.size() - parts.extension.size())) + ".#$%";
  }
  return std::string(path) + ".#$%";
}

}  // namespace kirp
