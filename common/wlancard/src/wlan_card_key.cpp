/*
 * Opens one card's registry key for the object's lifetime, so a caller has to check Opened()
 * before reading or writing, because those methods use the handle unchecked.
 */
#include "wlan_card_key.h"

#include <string>

WlanCardKeyHandle::WlanCardKeyHandle(const WlanCardKey& k) : miniport_(k.miniport) {
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, k.key, ce::KEY_ALL_ACCESS, &key_) != 0) key_ = nullptr;
}

WlanCardKeyHandle::~WlanCardKeyHandle() {
  if (key_) ce::RegCloseKey(key_);
}

bool WlanCardKeyHandle::PrefixReads(bool* enabled) const {
  // Four char16_t, 8 bytes, hold "NDS" and its NUL exactly; a longer value makes the query fail,
  // and false is returned with *enabled left unset.
  char16_t prefix[4] = {};
  ce::DWORD size = sizeof prefix, type = 0;
  if (ce::RegQueryValueEx(key_, kWlanPrefixValue, &type, prefix, &size) != 0) return false;
  *enabled = size >= 2 && prefix[0] == u'N';
  return true;
}

void WlanCardKeyHandle::WriteEnabled() const {
  Write(kWlanPrefixValue, kWlanEnabledPrefix);
  Write(kWlanMiniportValue, miniport_);
  Write(kWlanDllValue, kWlanEnabledDll);
}

void WlanCardKeyHandle::WriteBlank() const {
  Write(kWlanPrefixValue, u"");
  Write(kWlanMiniportValue, u"");
  Write(kWlanDllValue, u"");
}

void WlanCardKeyHandle::Write(const char16_t* name, std::u16string_view text) const {
  // REG_SZ with its terminating NUL: "NDS" is 8 bytes, the empty string 2.
  const std::u16string s(text);
  ce::RegSetValueEx(key_, name, ce::REG_SZ, s.c_str(), static_cast<ce::DWORD>((s.size() + 1) * sizeof(char16_t)));
}
