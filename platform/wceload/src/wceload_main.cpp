// wceload: the platform's CAB installer.
//
//   wceload <CAB path>        installs the package the Cabinet file carries
//   wceload /remove <app>     removes an installed application again
//   wceload                   finishes an installation that was cut short
//
// Every run first finishes what an installation cut short left in the
// installation journal (ce/install_journal.h): undone, or cleaned up when it
// was complete. The terminal's device host does the same at every start.
// The exit code says how it went (kExit*, 0 success); reasons go to
// standard error.
#include <string>

#include "ce/install_journal.h"
#include "ce/process.h"
#include "ce/text.h"
#include "wceload_steps.h"

namespace {

using namespace wceload;

DWORD Wceload(const std::u16string& line) {
  constexpr std::u16string_view kRemove = u"/remove ";
  if (line.starts_with(kRemove)) return Remove(line.substr(kRemove.size()));
  if (line.empty()) {
    ce::FinishCutShortInstallation();
    return kExitInstalled;
  }
  return Install(line);
}

}  // namespace

int main(int argc, char** argv) { return ce::RunProgram(argc, argv, u"wceload", Wceload); }
