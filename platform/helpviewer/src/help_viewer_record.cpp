// The help viewer stand-in's record of requests.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ce/help_viewer.h"
#include "ce/terminal.h"
#include "ce/text.h"

namespace ce {

std::filesystem::path HelpViewerRecordPath() { return Terminal::Current().Run() / "help-viewer.log"; }

bool RecordHelpViewerRequest(std::u16string_view command_line) {
  std::string line = Utf16ToUtf8(command_line);
  // One request is one line, whatever the caller passed.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line += '\n';
  const int fd = ::open(HelpViewerRecordPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Viewers started together write whole lines.
  ::flock(fd, LOCK_EX);
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

std::vector<std::u16string> HelpViewerRequests() {
  std::vector<std::u16string> requests;
  std::ifstream in(HelpViewerRecordPath());
  for (std::string line; std::getline(in, line);) requests.push_back(Utf8ToUtf16(line));
  return requests;
}

}  // namespace ce
