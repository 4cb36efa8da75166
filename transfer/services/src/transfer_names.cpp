/*
 * Builds a file's name on the other side by putting a new folder in front of what is kept of the
 * old name: the path below a known folder in tree mode, otherwise the bare file name. Nothing is
 * inserted between the two, so the folder passed in has to bring its own trailing separator.
 */
#include "kirp/transfer_names.h"

#include <cstdint>

#include "ce/text.h"
#include "kirp/name_compare.h"
#include "kirp/name_list.h"
#include "kirp/split_path.h"

namespace kirp {

namespace {

std::string BaseAndExtension(std::string_view path) {
  const PathParts parts = SplitPath(path);
  return parts.base_name + parts.extension;
}

// Where `part` first occurs in `text`, at the start of a character and
// without regard to case; npos when it does not.
std::size_t FindNoCase(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= text.size();) {
    if (CompareNoCase(text.substr(i), part, part.size()) == 0) return i;
    // Steps by whole characters, because the second byte of a double-byte character can equal a
    // letter or a backslash.
    i += ce::Cp932CharLength(text, i);
  }
  return std::string_view::npos;
}

}  // namespace

std::string SendName(std::string_view host_folder, const WildcardSearch& search, std::string_view match_path) {
  std::string name(host_folder);
  if (search.Mode() == SearchMode::kTree && match_path.substr(0, search.Folder().size()) == search.Folder()) {
    name += match_path.substr(search.Folder().size());
  } else {
    name += BaseAndExtension(match_path);
  }
  return name;
}

std::optional<std::string> ReceiveName(std::string_view received, std::string_view job_names,
                                       std::string_view terminal_folder, SearchMode mode) {
  received = received.substr(0, received.find('\0'));
  if (mode != SearchMode::kTree) return std::string(terminal_folder) + BaseAndExtension(received);
  for (const std::string_view name : SplitNames(job_names)) {
    const std::string folder = SplitPath(name).folder;
    if (folder.empty()) continue;
    const std::size_t at = FindNoCase(received, folder);
    if (at != std::string_view::npos) return std::string(terminal_folder) + std::string(received.substr(at + folder.size()));
  }
  return std::nullopt;
}

}  // namespace kirp
