// Init step: the CAB installer in the start-up folder, so that each start of
// the terminal finishes an installation that a kill or a reset cut short
// (wceload without a CAB: see platform/wceload).
#include <filesystem>

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/process.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"
#include "ce/text.h"
#include "command.h"

namespace {

bool AddInstallRecovery(const termsim::InitContext&) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ce::ProgramDir() / "wceload", ec)) return true;
  const std::u16string path = std::u16string(ce::kStartupFolder) + u"\\wceload.exe";
  const std::string content = ce::ProgramImageContent("wceload");
  if (ce::GetFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES) return true;
  ce::UniqueHandle file(ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_NEW, ce::FILE_ATTRIBUTE_NORMAL));
  ce::DWORD written = 0;
  if (!file || !ce::WriteFile(file.get(), content.data(), static_cast<ce::DWORD>(content.size()), &written) ||
      written != content.size()) {
    termsim::Complain("cannot write " + ce::Utf16ToUtf8(path));
    return false;
  }
  return true;
}

}  // namespace

TERMSIM_INIT_STEP(12, "installation recovery at start", AddInstallRecovery);
