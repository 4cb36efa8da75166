// The package's files: backed up, placed from the staging folder, restored.
#include "ce/file.h"
#include "ce/install_journal.h"
#include "install/folder_chain.h"
#include "setup_hook.h"

namespace setuphook {

namespace {
constexpr char16_t kWindows[] = u"\\Windows";
constexpr char16_t kStartup[] = u"\\Windows\\スタートアップ";

std::u16string In(const std::u16string& folder, const char16_t* name) { return folder + u"\\" + name; }
}  // namespace

// The deliverables of this system that the service pack carries.
const PackFile kPackFiles[] = {
    {1, u"Kestrup.htm", kWindows, 0},    {1, u"Contrast.exe", kWindows, 0}, {1, u"qvr.dll", kWindows, 0},
    {1, u"KIRP.exe", kWindows, 0},       {1, u"KIRP_MRL.exe", kWindows, 0}, {1, u"Kestrup.exe", kWindows, 0},
    {1, u"QmsSys.dll", kWindows, 0},     {1, u"Mirrel.exe", kWindows, 0},   {1, kSweepletName, kStartup, 0},
    {1, u"KXdecodece.dll", kWindows, 0}, {1, u"KXDemo.exe", kWindows, 0},   {1, u"KXRead.exe", kWindows, 0},
    {1, u"KXSet.exe", kWindows, 0},      {0, nullptr, nullptr, 0},
};

void BackupInto(const std::u16string& backup) {
  install::CreateFolderChain(backup);
  for (const PackFile* row = kPackFiles; row->name; ++row) {
    if (!row->include) continue;
    // The current copy takes the place of an older backup in one step; a
    // file whose move fails stays in its folder (it is the only copy), and
    // a backup whose file is missing now stays as it is. In an installation
    // the move is journaled: one cut short puts the file back.
    ce::JournaledMoveFile(In(row->folder, row->name), In(backup, row->name));
  }
  ce::InstallPausePointForTest("backed-up");
}

bool PlaceStagedFiles() {
  bool all = true;
  bool first = true;
  for (const PackFile* row = kPackFiles; row->name; ++row) {
    const std::u16string staged = In(kStagingFolder, row->name);
    if (!row->include) {
      ce::JournaledDeleteFile(staged);
      continue;
    }
    install::CreateFolderChain(row->folder);
    if (!ce::JournaledMoveFile(staged, In(row->folder, row->name))) all = false;
    if (first) ce::InstallPausePointForTest("placing");
    first = false;
  }
  return all;
}

void RestoreFrom(const std::u16string& backup) {
  for (const PackFile* row = kPackFiles; row->name; ++row) {
    if (!row->include) continue;
    const std::u16string copy = In(backup, row->name);
    if (ce::GetFileAttributes(copy) != ce::INVALID_FILE_ATTRIBUTES)
      ce::JournaledMoveFile(copy, In(row->folder, row->name));
  }
}

}  // namespace setuphook
