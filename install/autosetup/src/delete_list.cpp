// The delete list \FlashDisk\CE\ARM\DeleteCab.ini: one file name a line (CR
// ends a line, LF is passed over), up to the first empty line or the end.
// Only plain file names are deleted, and only in that folder.
#include <string>

#include "auto_setup.h"
#include "ce/file.h"
#include "ce/file_name.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/text.h"

namespace autosetup {

namespace {
constexpr std::size_t kMaxLineBytes = 255;

void DeleteNamed(const std::string& line) {
  auto name = ce::Cp932ToUtf16(line);
  if (!name || !ce::IsPlainFileName(*name)) return;
  const std::u16string path = std::u16string(kArmFolder) + u"\\" + *name;
  ce::SetFileAttributes(path, ce::FILE_ATTRIBUTE_NORMAL);
  ce::DeleteFile(path);
}
}  // namespace

void DeleteListedCabs() {
  ce::UniqueHandle list(ce::CreateFile(std::u16string(kArmFolder) + u"\\DeleteCab.ini",
                                       ce::GENERIC_READ | ce::GENERIC_WRITE, ce::FILE_SHARE_READ | ce::FILE_SHARE_WRITE,
                                       ce::OPEN_EXISTING, 0));
  if (!ce::IsValidHandle(list.get())) return;
  std::string line;
  bool too_long = false;
  for (;;) {
    char c = 0;
    ce::DWORD got = 0;
    const bool end = !ce::ReadFile(list.get(), &c, 1, &got) || got == 0;
    if (end || c == '\r') {
      if (line.empty() && !too_long) return;  // an empty line ends the list
      if (!too_long) DeleteNamed(line);  // a line longer than a name is none
      if (end) return;
      line.clear();
      too_long = false;
      continue;
    }
    if (c == '\n') continue;
    if (line.size() < kMaxLineBytes) {
      line += c;
    } else {
      too_long = true;
    }
  }
}

}  // namespace autosetup
