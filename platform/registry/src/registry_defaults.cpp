/*
 * Creates each listed key under a root and writes only the values that are not there yet, so
 * running it again leaves existing settings alone.
 */
#include "ce/registry_defaults.h"

namespace ce {

bool AddMissingRegistryValues(HKEY root, const std::vector<RegistryKeyDefaults>& keys) {
  for (const RegistryKeyDefaults& d : keys) {
    HKEY k = nullptr;
    if (RegCreateKeyEx(root, d.key, KEY_ALL_ACCESS, &k, nullptr) != 0) return false;
    bool ok = true;
    for (const RegistryValueDefault& v : d.values) {
      DWORD type = 0, size = 0;
      if (RegQueryValueEx(k, v.name, &type, nullptr, &size) == 0) continue;  // kept as it is
      const LONG rc = v.type == REG_SZ ? RegSetValueEx(k, v.name, REG_SZ, v.text.c_str(),
                                                       static_cast<DWORD>((v.text.size() + 1) * 2))
                                       : RegSetValueEx(k, v.name, REG_DWORD, &v.number, sizeof v.number);
      // A failed write does not stop the key's other values, but later keys are not reached.
      ok = ok && rc == 0;
    }
    RegCloseKey(k);
    if (!ok) return false;
  }
  return true;
}

}  // namespace ce
