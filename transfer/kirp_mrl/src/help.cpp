// The help page, shown by the platform's help viewer started by name; whether
// the help file exists is the viewer's concern.
#include "ce/handle.h"
#include "ce/process.h"
#include "shell.h"

namespace kirp::shell {

void ShowHelp(const char16_t* viewer) {
  ce::PROCESS_INFORMATION pi{};
  if (!ce::CreateProcess(viewer, u"file:KiRP.htm#Main_Contents", &pi)) return;
  ce::CloseHandle(pi.hThread);
  ce::CloseHandle(pi.hProcess);
}

}  // namespace kirp::shell
