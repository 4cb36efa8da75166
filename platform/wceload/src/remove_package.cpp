// A removal: the setup library kept at the installation (Uninstall_Init),
// the application's files, its key, Uninstall_Exit, and the kept library,
// all in one journaled step.
#include "ce/file.h"
#include "ce/file_name.h"
#include "ce/install_journal.h"
#include "ce/text.h"
#include "wceload_steps.h"

namespace wceload {

using namespace ce;

std::optional<std::u16string> QueryText(HKEY key, std::u16string_view name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  std::u16string text(size / sizeof(char16_t) + 1, u'\0');
  size = static_cast<DWORD>(text.size() * sizeof(char16_t));
  if (RegQueryValueEx(key, name, &type, text.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  text.resize(size / sizeof(char16_t));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

DWORD Remove(const std::u16string& app_name) {
  if (!IsPlainFileName(app_name)) return kExitUsage;
  InstallLock lock;
  FinishJournal();
  const std::u16string app_key = std::u16string(kAppsKey) + u"\\" + app_name;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, app_key, 0, &key) != ERROR_SUCCESS) {
    Say(Utf16ToUtf8(app_name) + ": not installed");
    return kExitNotInstalled;
  }
  const std::u16string dir = QueryText(key, u"InstlDir").value_or(u"");
  const std::u16string setup_path = QueryText(key, u"SetupDll").value_or(u"");
  const std::u16string files = QueryText(key, u"Files").value_or(u"");
  RegCloseKey(key);
  // A removal is one journaled step as an installation is: killed at any
  // moment, the next run (or the terminal's start) puts the package back
  // whole and registered; it is gone only once the journal says so.
  if (!BeginJournal()) {
    Say(Utf16ToUtf8(app_name) + ": the installation journal cannot be written");
    FinishJournal();
    return kExitIncomplete;
  }
  SetupLibrary setup;
  if (!setup_path.empty()) setup.module = LoadLibrary(setup_path);
  if (auto init = setup.Get<UninstallInitFn>(kUninstallInitExport)) init(nullptr, dir.c_str());
  bool first = true;
  for (std::size_t at = 0; at < files.size();) {
    std::size_t end = files.find(u'|', at);
    if (end == std::u16string::npos) end = files.size();
    if (end > at && JournaledDeleteFile(files.substr(at, end - at)) && first) {
      first = false;
      InstallPausePointForTest("removing");
    }
    at = end + 1;
  }
  JournaledRegDeleteKey(HKEY_LOCAL_MACHINE, app_key);
  if (auto exit = setup.Get<UninstallExitFn>(kUninstallExitExport)) exit(nullptr);
  setup.Free();
  if (setup_path.starts_with(kKeptSetupFolder)) {
    JournaledDeleteFile(setup_path);
    JournaledRemoveDirectory(kKeptSetupFolder);  // while other packages keep theirs, it stays
  }
  const bool committed = CommitJournal();
  FinishJournal();
  if (!committed) {
    Say(Utf16ToUtf8(app_name) + ": could not be removed whole; it stays installed");
    return kExitIncomplete;
  }
  return kExitInstalled;
}

}  // namespace wceload
