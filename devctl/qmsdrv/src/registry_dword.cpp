/*
 * Opens and closes the key around each single access, so no registry handle outlives a call.
 */
#include "registry_dword.h"

namespace qmsdrv {

void WriteDword(ce::HKEY root, std::u16string_view key, std::u16string_view name, ce::DWORD value) {
  ce::HKEY k = nullptr;
  if (ce::RegOpenKeyEx(root, key, ce::KEY_ALL_ACCESS, &k) != 0) return;
  ce::RegSetValueEx(k, name, ce::REG_DWORD, &value, sizeof value);
  ce::RegCloseKey(k);
}

ce::DWORD ReadDword(ce::HKEY root, std::u16string_view key, std::u16string_view name, ce::DWORD fallback) {
  ce::HKEY k = nullptr;
  if (ce::RegOpenKeyEx(root, key, ce::KEY_READ, &k) != 0) return fallback;
  ce::DWORD type = 0;
  ce::DWORD value = 0;
  // The size goes in as the buffer's capacity and comes back as the stored length, which is why it
  // is compared again below.
  ce::DWORD size = sizeof value;
  ce::LONG rc = ce::RegQueryValueEx(k, name, &type, &value, &size);
  ce::RegCloseKey(k);
  return (rc == 0 && type == ce::REG_DWORD && size == sizeof value) ? value : fallback;
}

}  // namespace qmsdrv
