// The programs of the start-up folder, started once at each start.
#include <vector>

#include "ce/file.h"
#include "ce/process.h"
#include "ce/terminal_processes.h"

namespace ce {

int RunStartupPrograms() {
  const std::u16string folder(kStartupFolder);
  std::vector<std::u16string> programs;
  WIN32_FIND_DATA d;
  HANDLE find = FindFirstFile(folder + u"\\*.exe", &d);
  // With no match there is nothing to start and no search to close.
  if (!IsValidHandle(find)) return 0;
  do {
    // Paths are gathered first, so the search is closed before a program runs and could change the
    // folder.
    if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) programs.push_back(folder + u"\\" + d.cFileName);
  } while (FindNextFile(find, &d));
  FindClose(find);
  int started = 0;
  for (const auto& p : programs) {
    PROCESS_INFORMATION pi{};
    // A program that fails to start is not counted, and the rest still get their turn.
    if (!CreateProcess(p, u"", &pi)) continue;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ++started;
  }
  return started;
}

}  // namespace ce
