// Sweeplet: runs once at the start after a package's installation (from the
// start-up folder): deletes the copies the setup library moved into the
// backup folder, parks its own program file there (out of the start-up
// folder), removes the staging folder and deletes the package's CAB file.
// Every failure is passed over; it shows nothing and ends with 0. The
// terminal's start runs it beside the installer, which finishes or undoes an
// installation that was cut short; it waits for that first, since what it
// deletes (the backups, the CAB its package's key names) may still be needed
// to undo one.
#include <string>

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/install_journal.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "install/folder_chain.h"
#include "sweeplet.h"

namespace sweeplet {

namespace {

#if SWEEPLET_CONFIGURATION == 1
const Configuration& kConfig = kPatchPackage;
constexpr char16_t kProgramName[] = u"Sweeplet";
#elif SWEEPLET_CONFIGURATION == 2
const Configuration& kConfig = kCmosPackage;
constexpr char16_t kProgramName[] = u"Sweeplet";
#elif SWEEPLET_CONFIGURATION == 3
const Configuration& kConfig = kWirelessLanPackage;
constexpr char16_t kProgramName[] = u"GWCFSweeplet";
#else
#error "SWEEPLET_CONFIGURATION must be 1, 2 or 3"
#endif

void EmptyBackupFolder(const std::u16string& folder) {
  ce::WIN32_FIND_DATA found;
  ce::HANDLE search = ce::FindFirstFile(folder + u"\\*.*", &found);
  if (!ce::IsValidHandle(search)) return;
  do {
    ce::DeleteFile(folder + u"\\" + found.cFileName);
  } while (ce::FindNextFile(search, &found));
  ce::FindClose(search);
}

void DeletePackageCab() {
  ce::HKEY key = nullptr;
  for (auto* k = kConfig.application_keys; *k && !key; ++k)
    if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, *k, 0, &key) != ce::ERROR_SUCCESS) key = nullptr;
  if (!key) return;
  char16_t cab[65] = {};  // 128 bytes and a terminator that always stays
  ce::DWORD type = 0, size = sizeof cab - sizeof(char16_t);
  if (ce::RegQueryValueEx(key, u"CabFile", &type, cab, &size) == ce::ERROR_SUCCESS && type == ce::REG_SZ && cab[0]) {
    const ce::DWORD attributes = ce::GetFileAttributes(cab);
    if (attributes != ce::INVALID_FILE_ATTRIBUTES && !(attributes & ce::FILE_ATTRIBUTE_READONLY) &&
        !(attributes & ce::FILE_ATTRIBUTE_DIRECTORY))
      ce::DeleteFile(cab);
  }
  ce::RegCloseKey(key);
}

ce::DWORD Sweep() {
  ce::FinishCutShortInstallation();
  const std::u16string backup = kConfig.backup_folder;
  EmptyBackupFolder(backup);
  install::CreateFolderChain(backup);
  ce::MoveFile(ce::GetModulePath(), kConfig.parked_program);
  install::RemoveFolderChain(kConfig.staging_folder, kTempFolder);
  DeletePackageCab();
  return 0;
}

}  // namespace

}  // namespace sweeplet

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, sweeplet::kProgramName, [](const std::u16string&) { return sweeplet::Sweep(); });
}
