// Registry keys and values as text, for the terminal tool (`termsim reg`) and
// the people who use it: "HKLM\Software\ORVIK\KIRP" and values typed on a
// command line.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/registry.h"
#include "ce/types.h"

namespace ce {

struct RegistryKeyPath {
  HKEY root;
  std::u16string subkey;  // without a leading backslash; empty for the root
};

// "HKLM\Software\X" or "HKEY_LOCAL_MACHINE\Software\X" (also HKCU, HKCR, HKU),
// the root's name in any ASCII case; the rest is UTF-8. nullopt for another root.
std::optional<RegistryKeyPath> ParseRegistryKeyPath(std::string_view text);

// "REG_SZ" or "sz", "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD", "REG_MULTI_SZ",
// "REG_NONE" (any case), or a type number (decimal or 0x hex).
std::optional<DWORD> ParseRegistryType(std::string_view text);
std::string RegistryTypeName(DWORD type);  // the name, or the number in hex

// Value data from text:
//   REG_SZ, REG_EXPAND_SZ  the text, stored as UTF-16 with its NUL;
//   REG_MULTI_SZ           strings separated by the two characters \0, each
//                          stored with its NUL and one more NUL at the end;
//   REG_DWORD              a number up to 0xFFFFFFFF (decimal or 0x hex);
//   any other type         hex bytes, blanks allowed ("01 ff 2a"); empty: no data.
// nullopt when the text does not fit the type.
std::optional<std::vector<BYTE>> ParseRegistryData(DWORD type, std::string_view text);
// The other way round; data that do not fit their type show as hex bytes.
std::string FormatRegistryData(DWORD type, const std::vector<BYTE>& data);

// Reads a whole value whatever its size: its type and data, or the error.
LONG ReadRegistryValue(HKEY key, std::u16string_view name, DWORD* type, std::vector<BYTE>* data);

}  // namespace ce
