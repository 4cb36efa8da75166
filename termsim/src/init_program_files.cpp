// Init step: a program file in \Windows for every program of the set that the
// build made (the build lists them in programs.list beside them).
#include <fstream>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/process.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "command.h"

namespace {

// Reads until a call fails or yields 0 bytes. Only the bytes got are appended, since a chunk may
// be short: 700 bytes can arrive as 512, then 188.
std::string ReadAll(ce::HANDLE h) {
  std::string content;
  char buf[512];
  ce::DWORD got = 0;
  while (ce::ReadFile(h, buf, sizeof buf, &got) && got > 0) content.append(buf, got);
  return content;
}

bool WriteProgramFile(const std::string& program) {
  const std::u16string path = u"\\Windows\\" + ce::Utf8ToUtf16(program) + u".exe";
  const std::string content = ce::ProgramImageContent(program);
  {
    // The inner scope closes this handle before the file is opened again below with share mode 0,
    // which a handle still open would block. A file with the same content is left untouched, so a
    // repeated init rewrites only what differs.
    ce::UniqueHandle existing(ce::CreateFile(path, ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
    if (existing && ReadAll(existing.get()) == content) return true;
  }
  ce::UniqueHandle file(ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, ce::FILE_ATTRIBUTE_NORMAL));
  ce::DWORD written = 0;
  // A short write counts as a failure too.
  if (!file || !ce::WriteFile(file.get(), content.data(), static_cast<ce::DWORD>(content.size()), &written) ||
      written != content.size()) {
    termsim::Complain("cannot write " + ce::Utf16ToUtf8(path) + " (error " + std::to_string(ce::GetLastError()) +
                      ")");
    return false;
  }
  return true;
}

bool WriteProgramFiles(const termsim::InitContext&) {
  // A list that cannot be opened gives no lines, and the step succeeds without writing.
  std::ifstream list(ce::ProgramDir() / "programs.list");
  std::string program;
  while (std::getline(list, program)) {
    if (program.empty()) continue;
    std::error_code ec;
    // A listed program without a file in ProgramDir is skipped, not an error.
    if (!std::filesystem::is_regular_file(ce::ProgramDir() / program, ec)) continue;
    if (!WriteProgramFile(program)) return false;
  }
  return true;
}

}  // namespace

TERMSIM_INIT_STEP(10, "program files", WriteProgramFiles);
