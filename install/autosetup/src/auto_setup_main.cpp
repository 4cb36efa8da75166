// AutoSetup's entry: one run at a time (the named mutex "Setup"), after an
// installation that was cut short was finished or undone.
#include "auto_setup.h"
#include "ce/handle.h"
#include "ce/install_journal.h"
#include "ce/last_error.h"
#include "ce/process.h"
#include "ce/sync.h"

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"AutoSetup", [](const std::u16string&) -> ce::DWORD {
    ce::HANDLE mutex = ce::CreateMutex(1, u"Setup");
    if (!mutex) return 0;
    if (ce::GetLastError() == ce::ERROR_ALREADY_EXISTS) {
      ce::CloseHandle(mutex);
      return 0;
    }
    // What is registered must be whole before the stages look at it: a
    // package whose installation was cut short is installed again.
    ce::FinishCutShortInstallation();
    const ce::DWORD result = autosetup::RunAutoSetup();
    ce::ReleaseMutex(mutex);
    ce::CloseHandle(mutex);
    return result;
  });
}
