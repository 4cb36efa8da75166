// RK410Setup200's exports: the CAB installer calls Install_Init before the
// package's files are staged and Install_Exit after; Uninstall_Init and
// Uninstall_Exit around a removal.
#include "ce/cab_setup.h"
#include "ce/file.h"
#include "ce/install_journal.h"
#include "ce/message_box.h"
#include "ce/module.h"
#include "ce/registry.h"
#include "install/folder_chain.h"
#include "install/language.h"
#include "install/success_then_reset.h"
#include "setup_hook.h"

namespace setuphook {

namespace {

using ce::HWND;
using install::MessagePair;

// Swaps the package's files in around the CAB installer's own work and keeps the service pack's
// registry entries in step. InstallInit checks platform and version and moves the current files
// aside; InstallExit places the staged files and records the version, or puts the backup back. The
// removal pair moves the files aside and deletes the service pack's key. The Init functions set
// g_proceed and g_selected_row, which the Exit functions read, so Init has to run first in the
// same loaded library.
constexpr MessagePair kPlatformError{u"Platform type error", u"このデバイスにはインストールできません。"};
constexpr MessagePair kVersionError{u"Update file version error",
                                    u"このバージョンのファイルはすでにインストールされています。"};
constexpr MessagePair kInstallError{u"Install error.\nTry again after reset.",
                                    u"インストールでエラーが発生しました。\nリセット後、もう一度行って下さい。"};
constexpr MessagePair kSuccess{u"Installation has finished successfully. \nIt resets automatically after 5 seconds.",
                               u"インストールが成功しました。\n5秒後に自動的にデバイスがリセットされます。"};
constexpr MessagePair kUninstallSuccess{u"Uninstallation has finished successfully. \nPlease reset your device.",
                                        u"アンインストールが成功しました。\nデバイスをリセットして下さい。"};

// The root is kept as a function and called when the key is deleted; a null root ends the list.
constexpr struct {
  ce::HKEY (*root)();
  const char16_t* key;
} kRegistryDeleteList[] = {{&ce::HKEY_LOCAL_MACHINE_, u"Drivers\\BuiltIn\\PWRBUTTON"}, {nullptr, nullptr}};
constexpr const char16_t* kStartupDeleteList[] = {u"\\Windows\\スタートアップ\\Tidyboot.exe", nullptr};

// The library's state for one installation or removal.
int g_proceed = 0;
// Chooses the language of the boxes. Its start value 0 is also the id of the table's first row, so
// a box has a language even when no type matched.
std::uint32_t g_selected_row = 0;

// An id that no row carries counts as Japanese.
bool RowJapanese() {
  for (const PlatformRequirement* r = kPlatformRequirements; r->id != kEndRowId; ++r)
    if (r->id == g_selected_row) return r->japanese != 0;
  return true;
}

void Box(HWND owner, const MessagePair& text, ce::UINT type) {
  ce::MessageBox(owner, text.In(RowJapanese()), install::kSetupCaption, type);
}

// The key is opened only to learn whether it exists; when it does not, no value is written.
void SetDwordWhenKeyExists(const char16_t* key_path, const char16_t* name) {
  ce::HKEY key = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, &key) != ce::ERROR_SUCCESS) return;
  ce::RegCloseKey(key);
  const ce::DWORD zero = 0;
  ce::JournaledRegSetValue(HKEY_LOCAL_MACHINE, key_path, name, ce::REG_DWORD, &zero, sizeof zero);
}

// The size is that of the array, 10 bytes for "2.03": four characters and the terminator.
bool WriteVersion() {
  // With its terminator, so that every reader finds where it ends.
  return ce::JournaledRegSetValue(HKEY_LOCAL_MACHINE, kServicePackKey, u"Version", ce::REG_SZ, kPackageVersion,
                                  sizeof kPackageVersion) == ce::ERROR_SUCCESS;
}

}  // namespace

int InstallInit(HWND owner, ce::BOOL, ce::BOOL, const char16_t*) {
  g_proceed = 1;
  if (!PlatformCheck(&g_selected_row)) {
    // The failed check may have selected no row, so the language comes from the system here, and
    // every language but English gets the Japanese text.
    const bool japanese = install::SystemLanguageName() != install::kEnglishLanguageName;
    ce::MessageBox(owner, kPlatformError.In(japanese), install::kSetupCaption, ce::MB_ICONSTOP | ce::MB_TOPMOST);
    g_proceed = 0;
    return ce::kSetupCancel;
  }
  if (!VersionAllowsInstall()) {
    Box(owner, kVersionError, ce::MB_ICONINFORMATION | ce::MB_TOPMOST);
    g_proceed = 0;
    return ce::kSetupCancel;
  }
  // Comes after both checks because it moves the current files out of their folders; a refused
  // terminal keeps them where they are.
  BackupInto(kBackupFolder);
  return ce::kSetupContinue;
}

// Answers 0 when the service pack is in place, 1 when it failed (the
// installer then reports the installation as failed).
int InstallExit(HWND owner, const char16_t*, ce::WORD failed_dirs, ce::WORD failed_files, ce::WORD failed_keys,
                ce::WORD failed_values, ce::WORD failed_shortcuts) {
  // A cancelled installation has nothing to finish.
  if (g_proceed != 1) return 0;
  const bool staged =
      failed_dirs == 0 && failed_files == 0 && failed_keys == 0 && failed_values == 0 && failed_shortcuts == 0;
  // When the installer reports a failure, nothing is placed at all. When placing fails, some new
  // files may already be in their folders, and the restore moves the old ones over them.
  if (!staged || !PlaceStagedFiles()) {
    // The terminal keeps what it had: the copies of the backup go back.
    RestoreFrom(kBackupFolder);
    install::RemoveFolderChain(kBackupFolder, kTempFolder);
    Box(owner, kInstallError, ce::MB_TOPMOST);
    return 1;
  }
  // Results are ignored here: a key or file that is already gone does not fail the installation.
  for (auto* d = kRegistryDeleteList; d->root; ++d) ce::JournaledRegDeleteKey(d->root(), d->key);
  for (auto* f = kStartupDeleteList; *f; ++f) ce::JournaledDeleteFile(*f);
  install::RemoveFolderChain(kBackupFolder, kTempFolder);
  install::RemoveFolderChain(kStagingFolder, kTempFolder);
  SetDwordWhenKeyExists(u"SOFTWARE\\Apps\\ORVIK RK410 ServicePack 2.03", u"InstlDirCnt");
  SetDwordWhenKeyExists(u"SOFTWARE\\Apps\\ORVIK Service Pack", u"Instl");
  // Recorded only after all files were placed, so a failed placement leaves no version that would
  // refuse the next attempt.
  if (!WriteVersion()) {
    Box(owner, kInstallError, ce::MB_TOPMOST);
    return 1;
  }
  ce::HKEY key = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kServicePackKey, 0, &key) != ce::ERROR_SUCCESS) {
    Box(owner, kSuccess, ce::MB_TOPMOST);
    return 0;
  }
  ce::DWORD reset = 1, type = 0, size = sizeof reset;
  // A missing Reset or one of another type counts as 1. RunWceload writes 0 before it starts the
  // installer.
  if (ce::RegQueryValueEx(key, u"Reset", &type, &reset, &size) != ce::ERROR_SUCCESS || type != ce::REG_DWORD) reset = 1;
  ce::RegCloseKey(key);
  // Reset 0: the auto-installer runs this installation and resets itself.
  // The reset ends the installer before this returns: the service pack is
  // whole now, and the installation is marked complete first.
  if (reset != 0 && ce::CommitJournal())
    install::ShowSuccessThenReset(owner, kSuccess.In(RowJapanese()), ce::MB_TOPMOST);
  // Reached without box or reset when Reset is 0 or the journal could not be committed.
  return 0;
}

int UninstallInit(HWND, const char16_t*) {
  g_proceed = 1;
  // The answer is ignored: a removal goes ahead on any terminal, and the row only settles the
  // language of the box.
  PlatformCheck(&g_selected_row);
  BackupInto(kBackupFolder);
  for (const PackFile* row = kPackFiles; row->name; ++row) {
    // BackupInto has moved all files aside; this one alone goes back to its folder.
    if (std::u16string_view(row->name) != kSweepletName) continue;
    const std::u16string back = std::u16string(row->folder) + u"\\" + row->name;
    // A file still in its folder is one whose backup move failed, and an older backup must not
    // replace it.
    if (ce::GetFileAttributes(back) == ce::INVALID_FILE_ATTRIBUTES)
      ce::JournaledMoveFile(std::u16string(kBackupFolder) + u"\\" + row->name, back);
    break;
  }
  // Version goes with the key, so VersionAllowsInstall accepts a later installation of any
  // version.
  ce::JournaledRegDeleteKey(HKEY_LOCAL_MACHINE, kServicePackKey);
  return 0;
}

int UninstallExit(HWND owner) {
  if (g_proceed == 1) Box(owner, kUninstallSuccess, ce::MB_ICONINFORMATION | ce::MB_TOPMOST);
  return 0;
}

namespace {
ce::BOOL LibraryEntry(ce::DWORD) { return 1; }
}  // namespace

}  // namespace setuphook

// The casts drop the signatures, so the compiler does not notice when a function no longer fits
// the type its caller casts it back to.
CE_MODULE_EXPORTS({"Install_Init", 1, reinterpret_cast<void*>(&setuphook::InstallInit)},
                  {"Install_Exit", 2, reinterpret_cast<void*>(&setuphook::InstallExit)},
                  {"Uninstall_Init", 3, reinterpret_cast<void*>(&setuphook::UninstallInit)},
                  {"Uninstall_Exit", 4, reinterpret_cast<void*>(&setuphook::UninstallExit)})
CE_MODULE_ENTRY(setuphook::LibraryEntry)
