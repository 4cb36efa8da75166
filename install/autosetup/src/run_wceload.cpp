// One run of the CAB installer, with `Reset` and `fAskDest` 0 while it runs.
#include "auto_setup.h"
#include "ce/clock.h"
#include "ce/handle.h"
#include "ce/install_journal.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/thread.h"

namespace autosetup {

namespace {

bool WriteDword(const char16_t* key_path, const char16_t* name, DWORD value) {
  ce::HKEY key = nullptr;
  if (ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, &key, nullptr) != ce::ERROR_SUCCESS) return false;
  const bool ok = ce::RegSetValueEx(key, name, ce::REG_DWORD, &value, sizeof value) == ce::ERROR_SUCCESS;
  ce::RegCloseKey(key);
  return ok;
}

}  // namespace

bool RunWceload(const std::u16string& cab) {
  // Without Reset 0 the service pack's setup library would reset the
  // terminal in the middle of this run: the installer is not started.
  if (!WriteDword(kServicePackKey, u"Reset", 0)) return false;
  if (!WriteDword(kInstallerKey, u"fAskDest", 0)) return false;
  ce::PROCESS_INFORMATION pi{};
  if (!ce::CreateProcess(kWceload, cab, &pi)) {
    WriteDword(kServicePackKey, u"Reset", 1);
    WriteDword(kInstallerKey, u"fAskDest", 1);
    return false;
  }
  ce::WaitForSingleObject(pi.hProcess, ce::INFINITE);
  DWORD code = 1;
  if (!ce::GetExitCodeThread(pi.hThread, &code)) code = 1;
  ce::CloseHandle(pi.hThread);
  ce::CloseHandle(pi.hProcess);
  if (!WriteDword(kServicePackKey, u"Reset", 1)) return false;
  if (!WriteDword(kInstallerKey, u"fAskDest", 1)) return false;
  ce::InstallPausePointForTest("after-wceload");
  return code == 0;
}

}  // namespace autosetup
