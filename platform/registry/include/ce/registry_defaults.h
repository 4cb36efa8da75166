// Defaults that a part of the terminal brings into a new terminal's registry
// (termsim init): keys with values, added where missing, so that running
// init again on a terminal keeps every value already there.
#pragma once
#include <string>
#include <vector>

#include "ce/registry.h"

namespace ce {

struct RegistryValueDefault {
  const char16_t* name;
  DWORD type;           // REG_SZ or REG_DWORD
  std::u16string text;  // REG_SZ
  DWORD number = 0;     // REG_DWORD
};
inline RegistryValueDefault TextDefault(const char16_t* name, const char16_t* text) { return {name, REG_SZ, text, 0}; }
inline RegistryValueDefault NumberDefault(const char16_t* name, DWORD n) { return {name, REG_DWORD, u"", n}; }

struct RegistryKeyDefaults {
  std::u16string key;  // under the root
  std::vector<RegistryValueDefault> values;
};

// Makes each key under `root` when missing and sets the values it lacks;
// values already there are kept. False when the registry cannot be written.
bool AddMissingRegistryValues(HKEY root, const std::vector<RegistryKeyDefaults>& keys);

}  // namespace ce
