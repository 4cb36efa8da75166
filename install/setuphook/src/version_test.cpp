// The version test against the installed service pack's `Version`.
#include "ce/registry.h"
#include "setup_hook.h"

namespace setuphook {

DWORD VersionNumber(std::u16string_view version) {
  DWORD number = 0;
  for (std::size_t at : {0u, 2u, 3u}) {
    if (at >= version.size() || version[at] < u'0' || version[at] > u'9') break;
    number = number * 10 + static_cast<DWORD>(version[at] - u'0');
  }
  return number;
}

bool VersionAllowsInstall() {
  ce::HKEY key = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kServicePackKey, 0, &key) != ce::ERROR_SUCCESS) return true;
  char16_t stored[64] = {};  // 128 bytes
  DWORD type = 0, size = sizeof stored;
  const ce::LONG r = ce::RegQueryValueEx(key, u"Version", &type, stored, &size);
  ce::RegCloseKey(key);
  if (r != ce::ERROR_SUCCESS) return true;
  // Only the characters read count, whether or not a terminator came with them.
  std::u16string_view text(stored, size / sizeof(char16_t));
  if (auto end = text.find(u'\0'); end != std::u16string_view::npos) text = text.substr(0, end);
  return VersionNumber(text) < VersionNumber(kPackageVersion);
}

}  // namespace setuphook
