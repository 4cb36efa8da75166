// Init step: the platform's identity in the registry (HKLM\Platform: Name and
// Build of the terminal's system image), as the image has them unless set,
// and the key of the installed applications (HKLM\SOFTWARE\Apps), which the
// image brings empty.
#include <string>

#include "ce/registry.h"
#include "command.h"

namespace {

bool WritePlatformIdentity(const termsim::InitContext&) {
  ce::HKEY key = nullptr;
  if (ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Platform", 0, &key, nullptr) != ce::ERROR_SUCCESS) {
    termsim::Complain("cannot write the platform's identity");
    return false;
  }
  ce::DWORD type = 0, size = 0;
  if (ce::RegQueryValueEx(key, u"Name", &type, nullptr, &size) != ce::ERROR_SUCCESS) {
    const std::u16string name = u"ORVIK JQ612 CE4.10";
    ce::RegSetValueEx(key, u"Name", ce::REG_SZ, name.c_str(), static_cast<ce::DWORD>((name.size() + 1) * 2));
  }
  if (ce::RegQueryValueEx(key, u"Build", &type, nullptr, &size) != ce::ERROR_SUCCESS) {
    const ce::DWORD build = 4139;
    ce::RegSetValueEx(key, u"Build", ce::REG_DWORD, &build, sizeof build);
  }
  ce::RegCloseKey(key);
  if (ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps", 0, &key, nullptr) != ce::ERROR_SUCCESS) {
    termsim::Complain("cannot make the key of the installed applications");
    return false;
  }
  ce::RegCloseKey(key);
  return true;
}

}  // namespace

TERMSIM_INIT_STEP(21, "platform identity", WritePlatformIdentity);
