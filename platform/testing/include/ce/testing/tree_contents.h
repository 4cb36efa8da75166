// What a test puts into and finds in the current terminal's file tree and
// registry, through the platform's own calls (paths of the tree, HKLM keys).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "ce/types.h"

namespace ce::test {

bool Exists(std::u16string_view path);
// The whole file, or "(missing)".
std::string ReadTreeFile(std::u16string_view path);
// Creates or replaces the file; false when it cannot be written.
bool WriteTreeFile(std::u16string_view path, std::string_view bytes);

// A value of an HKLM key as text (REG_SZ), or nothing when the key or value
// is missing; any other type reads as the characters of its bytes.
std::optional<std::u16string> RegistryText(std::u16string_view key, std::u16string_view name);
// Sets a value of an HKLM key, the key made when missing; false on failure.
bool SetRegistryValue(std::u16string_view key, std::u16string_view name, DWORD type, const void* data, DWORD size);
bool SetRegistryText(std::u16string_view key, std::u16string_view name, std::u16string_view text);
bool SetRegistryDword(std::u16string_view key, std::u16string_view name, DWORD value);

}  // namespace ce::test
