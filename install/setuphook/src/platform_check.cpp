// The platform check: platform type, name, build and language.
#include <cstring>

#include "ce/kernel_io_control.h"
#include "ce/registry.h"
#include "setup_hook.h"

namespace setuphook {

// Decides whether the package may go onto this terminal by holding it against the table's row.
// PlatformCheck compares the platform type reported by the kernel, then the registry's Name and
// Build where the row's flags ask for them, and last the system language. The first step that
// fails ends the check with false.
const PlatformRequirement kPlatformRequirements[] = {
    {0, u"ORVIK JQ612 CE4.10", u"KORMAST", 4139, 1, 1, 1, kBuildAtMost},
    {kEndRowId, nullptr, nullptr, 0, 0, 0, 0, 0},
};

namespace {

std::u16string PlatformType() {
  DWORD selector = ce::SPI_GETPLATFORMTYPE, returned = 0;
  char16_t answer[25] = {};  // 50 bytes
  // A failed query gives an empty text, which differs from the row's platform type, so the
  // terminal is refused.
  if (!ce::KernelIoControl(ce::IOCTL_HAL_GET_DEVICE_INFO, &selector, sizeof selector, answer, sizeof answer,
                           &returned))
    return {};
  answer[24] = u'\0';  // the text ends inside the buffer, whatever came
  return answer;
}

bool NameMatches(ce::HKEY platform, const char16_t* want) {
  char16_t name[128] = {};
  // One character is held back, so the index computed from the size is at most 127 and stays
  // inside the array.
  DWORD type = 0, size = sizeof name - sizeof(char16_t);
  if (ce::RegQueryValueEx(platform, u"Name", &type, name, &size) != ce::ERROR_SUCCESS || type != ce::REG_SZ)
    return false;
  name[size / sizeof(char16_t)] = u'\0';
  return std::u16string_view(name) == want;
}

bool BuildOk(ce::HKEY platform, const PlatformRequirement& row) {
  DWORD build = 0, type = 0, size = sizeof build;
  if (ce::RegQueryValueEx(platform, u"Build", &type, &build, &size) != ce::ERROR_SUCCESS || type != ce::REG_DWORD)
    return false;
  return BuildMatches(row.build_compare, build, row.build);
}

}  // namespace

bool BuildMatches(std::uint32_t compare, DWORD platform_build, DWORD row_build) {
  switch (compare) {
    case kBuildEqual: return platform_build == row_build;
    // With a row's build of 4139, 4100 and 4139 pass and 4140 does not.
    case kBuildAtMost: return platform_build <= row_build;
    case kBuildAtLeast: return platform_build >= row_build;
    case kBuildNotEqual: return platform_build != row_build;
    default: return false;
  }
}

// The id is stored as soon as the type matches, so `selected` can be set although a later step
// answers false; UninstallInit makes use of that.
bool PlatformCheck(std::uint32_t* selected) {
  const std::u16string type = PlatformType();
  const PlatformRequirement* row = nullptr;
  for (const PlatformRequirement* r = kPlatformRequirements; r->id != kEndRowId; ++r) {
    if (type != r->platform_type) return false;
    *selected = r->id;
    row = r;
  }
  if (!row) return false;
  if (row->check_name || row->check_build) {
    ce::HKEY platform = nullptr;
    if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Platform", 0, &platform) != ce::ERROR_SUCCESS) return false;
    const bool ok = (!row->check_name || NameMatches(platform, row->platform_name)) && (!row->check_build || BuildOk(platform, *row));
    ce::RegCloseKey(platform);
    if (!ok) return false;
  }
  const std::u16string language = install::SystemLanguageName();
  // Only these two language names are held against the row's flag; a terminal with another
  // language passes.
  if (language == install::kEnglishLanguageName && row->japanese != 0) return false;
  if (language == install::kJapaneseLanguageName && row->japanese != 1) return false;
  return true;
}

}  // namespace setuphook
