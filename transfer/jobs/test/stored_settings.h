// Storing the program's settings in the current terminal's registry, as an
// operator setting a terminal up would.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "ce/registry.h"
#include "kirp/kirp_settings.h"

namespace kirp {

inline void StoreSetting(const char16_t* key_name, const char16_t* name, ce::DWORD type, const void* data,
                         ce::DWORD size) {
  ce::HKEY key = nullptr;
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_CURRENT_USER, key_name, 0, &key, nullptr), 0);
  ASSERT_EQ(ce::RegSetValueEx(key, name, type, data, size), 0);
  ce::RegCloseKey(key);
}

inline void StoreNumber(const char16_t* name, ce::DWORD value) {
  StoreSetting(kSettingsKey, name, ce::REG_DWORD, &value, sizeof value);
}

inline void StoreText(const char16_t* name, const std::u16string& text, const char16_t* key_name = kSettingsKey) {
  StoreSetting(key_name, name, ce::REG_SZ, text.c_str(), static_cast<ce::DWORD>((text.size() + 1) * sizeof(char16_t)));
}

}  // namespace kirp
