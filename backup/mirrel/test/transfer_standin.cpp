// Stands in for KIRP_MRL in the tests of Mirrel as a program: it adds its
// command line as a line to \Temp\transfer-lines.txt, "receives" the files
// that \Temp\received holds (moves them into \Windows\$MirrelTmp), waits,
// when the test made the event kTransferMayEnd, until the test sets it, and
// ends with the code that \Temp\transfer-exit.txt holds (decimal or 0x hex; 0
// without the file).
#include <cstdlib>
#include <string>

#include "ce/clock.h"
#include "ce/file.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/text.h"

namespace {

constexpr const char16_t* kTransferMayEnd = u"mirrel test: the transfer may end";

std::string ReadText(std::u16string_view path) {
  ce::UniqueHandle f(ce::CreateFile(path, ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
  std::string text;
  char buf[256];
  ce::DWORD got = 0;
  while (f && ce::ReadFile(f.get(), buf, sizeof buf, &got) && got > 0) text.append(buf, got);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"KIRP_MRL", [](const std::u16string& line) -> ce::DWORD {
    ce::UniqueHandle log(ce::CreateFile(u"\\Temp\\transfer-lines.txt", ce::GENERIC_WRITE, 0, ce::OPEN_ALWAYS, 0));
    const std::string text = ce::Utf16ToUtf8(line) + "\n";
    ce::DWORD written = 0;
    ce::SetFilePointer(log.get(), 0, nullptr, ce::FILE_END);
    ce::WriteFile(log.get(), text.data(), static_cast<ce::DWORD>(text.size()), &written);
    log.reset();
    ce::WIN32_FIND_DATA d{};
    const ce::HANDLE find = ce::FindFirstFile(u"\\Temp\\received\\*.*", &d);
    if (ce::IsValidHandle(find)) {
      ce::CreateDirectory(u"\\Windows\\$MirrelTmp");
      do {
        const std::u16string name = d.cFileName;
        ce::MoveFile(u"\\Temp\\received\\" + name, u"\\Windows\\$MirrelTmp\\" + name);
      } while (ce::FindNextFile(find, &d));
      ce::FindClose(find);
    }
    if (ce::HANDLE may_end = ce::OpenEvent(kTransferMayEnd)) {
      ce::WaitForSingleObject(may_end, ce::INFINITE);
      ce::CloseHandle(may_end);
    }
    return static_cast<ce::DWORD>(std::strtoul(ReadText(u"\\Temp\\transfer-exit.txt").c_str(), nullptr, 0));
  });
}
