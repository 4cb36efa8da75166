// ASCII-only case folding, as the platform's names compare: letters other than
// a..z keep their case, and in code page 932 text the trail byte of a
// double-byte character (which may look like an ASCII letter) is never touched.
#include "ce/text.h"

namespace ce {

namespace {
char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char16_t UpperUnit(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }
}  // namespace

std::string AsciiUpperCp932(std::string_view bytes) {
  std::string out(bytes);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (Cp932CharLength(out, i) == 2) {
      ++i;  // the trail byte stays as it is
      continue;
    }
    out[i] = UpperByte(out[i]);
  }
  return out;
}

int CompareNoCaseCp932(std::string_view a, std::string_view b) {
  std::string ua = AsciiUpperCp932(a);
  std::string ub = AsciiUpperCp932(b);
  std::size_t n = ua.size() < ub.size() ? ua.size() : ub.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<std::uint8_t>(ua[i]);
    auto y = static_cast<std::uint8_t>(ub[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (ua.size() == ub.size()) return 0;
  return ua.size() < ub.size() ? -1 : 1;
}

std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperUnit(c);
  return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  return true;
}

}  // namespace ce
