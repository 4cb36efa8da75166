// The driver's two registry routines, shared by every code group.
#pragma once
#include <string_view>

#include "ce/registry.h"

namespace qmsdrv {

// Writes a REG_DWORD into an existing key; a missing key is left alone,
// silently.
void WriteDword(ce::HKEY root, std::u16string_view key, std::u16string_view name, ce::DWORD value);

// Reads a REG_DWORD; `fallback` when the key or value is missing or the value
// is of another type.
ce::DWORD ReadDword(ce::HKEY root, std::u16string_view key, std::u16string_view name, ce::DWORD fallback);

}  // namespace qmsdrv
