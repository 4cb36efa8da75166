// The names that transferred files get on the other side: the host-side
// name of a file that a send job or a served file list sends, and the
// terminal-side name of a file that a receive job (/R) receives.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kirp/wildcard_search.h"

namespace kirp {

// `host_folder` (the job's last name, ending in "\") followed, in mode "w",
// by the part of the match's path below the folder that was searched, and
// otherwise by the match's base name and extension.
std::string SendName(std::string_view host_folder, const WildcardSearch& search, std::string_view match_path);

// `terminal_folder` (the job's last name) followed, in mode "r", by the
// received name's base name and extension, and in mode "w" by the part of
// the received name that follows the folder of the first of `job_names`
// whose folder occurs in it (compared without regard to case). Nothing when
// no such folder occurs: the file has no name here.
std::optional<std::string> ReceiveName(std::string_view received, std::string_view job_names,
                                       std::string_view terminal_folder, SearchMode mode);

}  // namespace kirp
