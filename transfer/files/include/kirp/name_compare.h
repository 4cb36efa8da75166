// Names compared without regard to case, as KIRP_MRL compares them: only the
// ASCII letters "a" to "z" are folded; every other byte, both bytes of a
// double-byte character included, compares as it is ("ヂ" 83 61 is not
// "ア" 83 41).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kirp {

// A copy with "a" to "z" made capitals; trail bytes stay as they are.
std::string UpperAscii(std::string_view text);
// 0 when the first `n` bytes (or the whole texts, when shorter) are equal
// without regard to case; else below or above 0, as strncmp.
int CompareNoCase(std::string_view a, std::string_view b, std::size_t n);
// 0 when equal without regard to case.
int EqualNoCase(std::string_view a, std::string_view b);

}  // namespace kirp
