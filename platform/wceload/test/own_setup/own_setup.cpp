// A package's own setup library, known to no build folder: it reaches the
// terminal only inside its package's CAB. Each call leaves a value under
// HKLM\SOFTWARE\OwnSetup (Install_Init through the installation journal, so
// that an installation undone takes it back).
#include "ce/cab_setup.h"
#include "ce/install_journal.h"
#include "ce/module.h"
#include "ce/registry.h"

namespace {

void Leave(const char16_t* name) {
  const ce::DWORD one = 1;
  ce::JournaledRegSetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\OwnSetup", name, ce::REG_DWORD, &one, sizeof one);
}

int InstallInit(ce::HWND, ce::BOOL, ce::BOOL, const char16_t*) {
  Leave(u"Install_Init");
  return ce::kSetupContinue;
}
int InstallExit(ce::HWND, const char16_t*, ce::WORD, ce::WORD, ce::WORD, ce::WORD, ce::WORD) {
  Leave(u"Install_Exit");
  return 0;
}
int UninstallInit(ce::HWND, const char16_t*) {
  Leave(u"Uninstall_Init");
  return 0;
}
int UninstallExit(ce::HWND) {
  Leave(u"Uninstall_Exit");
  return 0;
}

}  // namespace

CE_MODULE_EXPORTS({"Install_Init", 1, reinterpret_cast<void*>(&InstallInit)},
                  {"Install_Exit", 2, reinterpret_cast<void*>(&InstallExit)},
                  {"Uninstall_Init", 3, reinterpret_cast<void*>(&UninstallInit)},
                  {"Uninstall_Exit", 4, reinterpret_cast<void*>(&UninstallExit)})
