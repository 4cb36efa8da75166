// Parsing the platform's paths: rooted at '\' (or '/'), no drive, no current
// folder, components compared without regard to ASCII case.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/types.h"

namespace ce {

struct CePath {
  std::vector<std::u16string> components;  // empty for the root
};

// Splits and checks a path. Fails with the last error set: ERROR_INVALID_NAME
// for a drive or UNC form, "." or "..", a character that no name may hold
// ('*' and '?' included), a lone surrogate; ERROR_FILENAME_EXCED_RANGE for a
// path of MAX_PATH characters or more or a name of more than 255.
std::optional<CePath> ParseCePath(std::u16string_view path);

// Checks one name (a component); `wildcards` lets '*' and '?' through.
// Returns 0 or the error number.
DWORD CheckCeName(std::u16string_view name, bool wildcards);

// Splits off the last component: "\A\B\*.txt" gives "\A\B" and "*.txt".
void SplitLastComponent(std::u16string_view path, std::u16string_view* folder, std::u16string_view* name);

// The path's text for messages: '\' and the components.
std::u16string FormatCePath(const CePath& path);

}  // namespace ce
