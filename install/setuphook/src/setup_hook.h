// RK410Setup200's tables and steps.
#pragma once
#include <cstdint>
#include <string>

#include "ce/types.h"
#include "install/language.h"

namespace setuphook {

using ce::DWORD;

// BuildCompareMode: how the platform's build number is compared with a row's.
enum BuildCompareMode : std::uint32_t { kBuildEqual = 0, kBuildAtMost = 1, kBuildAtLeast = 2, kBuildNotEqual = 3 };

struct PlatformRequirement {
  std::uint32_t id;
  const char16_t* platform_name;
  const char16_t* platform_type;
  std::uint32_t build;
  std::uint32_t japanese;  // language flag: 0 English, 1 Japanese
  std::uint32_t check_name;
  std::uint32_t check_build;
  std::uint32_t build_compare;
};
inline constexpr std::uint32_t kEndRowId = 1;
extern const PlatformRequirement kPlatformRequirements[];

struct PackFile {
  std::uint32_t include;
  const char16_t* name;
  const char16_t* folder;
  std::uint32_t reserved;
};
extern const PackFile kPackFiles[];  // ended by a row without a name

inline constexpr char16_t kBackupFolder[] = u"\\Temp\\ServicePackOld";
inline constexpr char16_t kStagingFolder[] = u"\\Temp\\ServicePack";
inline constexpr char16_t kTempFolder[] = u"\\Temp";  // folder chains end below it
inline constexpr char16_t kServicePackKey[] = u"SOFTWARE\\ORVIK\\Service Pack";
inline constexpr char16_t kPackageVersion[] = u"2.03";
inline constexpr char16_t kSweepletName[] = u"Sweeplet.exe";

// The platform check: true when the terminal is a platform of the table; the
// matching row's id in `selected`.
bool PlatformCheck(std::uint32_t* selected);
bool BuildMatches(std::uint32_t compare, DWORD platform_build, DWORD row_build);

// The version test: true when the installed service pack (if any) is older
// than this package.
bool VersionAllowsInstall();
// The decimal number of the characters at positions 1, 3 and 4 of a version
// text ("2.03" gives 203), as many digits as lead.
DWORD VersionNumber(std::u16string_view version);

// Moves the current copies of the package's files into `backup` (a copy
// whose move fails stays where it is).
void BackupInto(const std::u16string& backup);
// Moves the staged files into their folders; false when one of them could not
// be placed.
bool PlaceStagedFiles();
// Puts the copies of `backup` back into their folders, over the new ones.
void RestoreFrom(const std::u16string& backup);

}  // namespace setuphook
