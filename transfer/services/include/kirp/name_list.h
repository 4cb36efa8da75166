// Name lists as jobs and requests carry them: names joined by "::". The
// separator is ASCII, which is never the second byte of a double-byte
// character, so a list splits byte by byte.
#pragma once
#include <string_view>
#include <vector>

namespace kirp {

inline constexpr std::string_view kNameSeparator = "::";

// The names of a list in order (an empty list has one empty name).
std::vector<std::string_view> SplitNames(std::string_view list);

}  // namespace kirp
