/*
 * Makes and removes nested folders by cutting a path at its backslashes and handing the pieces to
 * the journaled directory calls, whose results are ignored.
 */
#include "install/folder_chain.h"

#include "ce/file.h"
#include "ce/install_journal.h"
#include "ce/text.h"

namespace install {

void CreateFolderChain(const std::u16string& path) {
  // Searching from index 1 skips a leading backslash: \Temp\A gives \Temp, then the whole path.
  for (std::size_t at = path.find(u'\\', 1); at != std::u16string::npos; at = path.find(u'\\', at + 1))
    ce::JournaledCreateDirectory(path.substr(0, at));
  ce::JournaledCreateDirectory(path);
}

void RemoveFolderChain(const std::u16string& path, const std::u16string& stop_at) {
  std::u16string folder = path;
  while (!folder.empty() && folder != u"\\") {
    if (!stop_at.empty()) {
      // The stop folder and every folder that holds it stay.
      if (ce::EqualsNoCase(folder, stop_at)) return;
      // The backslash test matches whole names only: for stop_at \Temp\A, \Temp stays but \Te does
      // not count.
      if (stop_at.size() > folder.size() && ce::EqualsNoCase(stop_at.substr(0, folder.size()), folder) &&
          stop_at[folder.size()] == u'\\')
        return;
    }
    ce::JournaledRemoveDirectory(folder);
    const auto slash = folder.find_last_of(u'\\');
    if (slash == std::u16string::npos || slash == 0) return;
    folder.resize(slash);
  }
}

}  // namespace install
