// The registered CABs: SOFTWARE\Apps and the CabFile of each application
// installed.
#include "auto_setup.h"
#include "ce/registry.h"

namespace autosetup {

// Gathers the CabFile text of the subkeys of kAppsKey whose Instl is a nonzero DWORD, in the order
// of enumeration. The list is emptied first, and a failed open, count or enumeration gives false;
// entries found before a failed enumeration are still in the list then, so the result must be
// checked first.
bool ReadInstalledCabs(std::vector<std::u16string>* cabs) {
  cabs->clear();
  ce::HKEY apps = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kAppsKey, 0, &apps) != ce::ERROR_SUCCESS) return false;
  DWORD count = 0;
  bool ok = ce::RegQueryInfoKey(apps, &count, nullptr, nullptr, nullptr, nullptr) == ce::ERROR_SUCCESS;
  for (DWORD i = 0; ok && i < count; ++i) {
    char16_t name[256] = {};
    DWORD chars = 256;
    if (ce::RegEnumKeyEx(apps, i, name, &chars) != ce::ERROR_SUCCESS) {
      ok = false;
      break;
    }
    ce::HKEY app = nullptr;
    // One application key that does not open is passed over; it does not fail the whole read.
    if (ce::RegOpenKeyEx(apps, std::u16string_view(name, chars), 0, &app) != ce::ERROR_SUCCESS) continue;
    DWORD instl = 0, type = 0, size = sizeof instl;
    if (ce::RegQueryValueEx(app, u"Instl", &type, &instl, &size) != ce::ERROR_SUCCESS || type != ce::REG_DWORD) instl = 0;
    if (instl != 0) {
      char16_t cab[256] = {};  // 255 characters; a longer path is no CAB of ours
      size = sizeof cab - sizeof(char16_t);
      if (ce::RegQueryValueEx(app, u"CabFile", &type, cab, &size) == ce::ERROR_SUCCESS && type == ce::REG_SZ)
        cabs->push_back(cab);
    }
    ce::RegCloseKey(app);
  }
  ce::RegCloseKey(apps);
  return ok;
}

}  // namespace autosetup
