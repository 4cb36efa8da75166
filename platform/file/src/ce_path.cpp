/*
 * Checks and splits path text without touching the disk. ParseCePath walks from separator to
 * separator and sends each piece through CheckCeName with wildcards refused, so a path it returns
 * holds only names that passed. SplitLastComponent checks nothing, which lets a search pattern be
 * cut off first and then be checked alone with wildcards allowed.
 */
#include "ce_path.h"

#include "ce/file.h"
#include "ce/last_error.h"

namespace ce {

namespace {

constexpr std::size_t kMaxName = 255;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

DWORD CheckCeName(std::u16string_view name, bool wildcards) {
  if (name.empty() || name == u"." || name == u"..") return ERROR_INVALID_NAME;
  if (name.size() > kMaxName) return ERROR_FILENAME_EXCED_RANGE;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c < 0x20) return ERROR_INVALID_NAME;
    switch (c) {
      case u'<':
      case u'>':
      case u':':
      case u'"':
      case u'|':
      case u'\\':
      case u'/':
        return ERROR_INVALID_NAME;
      case u'*':
      case u'?':
        if (!wildcards) return ERROR_INVALID_NAME;
        break;
      default:
        break;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Only a well-formed surrogate pair.
      if (c > 0xDBFF || i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
        return ERROR_INVALID_NAME;
      // Steps over the low half, which would otherwise be taken for a lone surrogate on the next
      // round.
      ++i;
    }
  }
  return 0;
}

std::optional<CePath> ParseCePath(std::u16string_view path) {
  if (path.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  // "\\server\share" and "//x" name another machine.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  CePath out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    std::size_t start = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    // Only separators were left. Runs of them count as one, so "\A\\B\" gives A and B, while ""
    // and "\" give no components, the root.
    if (i == start) break;
    std::u16string_view name = path.substr(start, i - start);
    if (DWORD err = CheckCeName(name, false); err != 0) {
      SetLastError(err);
      return std::nullopt;
    }
    out.components.emplace_back(name);
  }
  return out;
}

// For "\a.txt" and for "a.txt" the folder comes out empty, which ParseCePath reads as the root. A
// path ending in a separator gives an empty name.
void SplitLastComponent(std::u16string_view path, std::u16string_view* folder, std::u16string_view* name) {
  std::size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos) {
    *folder = std::u16string_view();
    *name = path;
  } else {
    *folder = path.substr(0, cut);
    *name = path.substr(cut + 1);
  }
}

std::u16string FormatCePath(const CePath& path) {
  if (path.components.empty()) return u"\\";
  std::u16string out;
  for (const auto& c : path.components) out += u"\\" + c;
  return out;
}

}  // namespace ce
