/*
 * Compares and uppercases code page text through the platform's routines; both comparisons give 0
 * for equal, EqualNoCase included, so its result must be tested with "== 0".
 */
#include "kirp/name_compare.h"

#include "ce/text.h"

namespace kirp {

std::string UpperAscii(std::string_view text) { return ce::AsciiUpperCp932(text); }

// `n` counts bytes, and a shorter text is compared whole.
int CompareNoCase(std::string_view a, std::string_view b, std::size_t n) {
  return ce::CompareNoCaseCp932(a.substr(0, n), b.substr(0, n));
}

int EqualNoCase(std::string_view a, std::string_view b) { return ce::CompareNoCaseCp932(a, b); }

}  // namespace kirp
