// The settings file on the platform's files: read whole, replaced whole.
#include <string>

#include "ce/file.h"
#include "ce/last_error.h"
#include "kx/settings_file_io.h"

namespace kx::settings {

namespace {

ce::HANDLE CreateForWriting(std::u16string_view path) {
  return ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, ce::FILE_ATTRIBUTE_NORMAL);
}

bool WriteWhole(ce::HANDLE file, std::string_view text) {
  ce::DWORD written = 0;
  return ce::WriteFile(file, text.data(), static_cast<ce::DWORD>(text.size()), &written) && written == text.size();
}

}  // namespace

int ReplaceSettingsFile(std::u16string_view path, std::string_view text, MakeFolders make_folders) {
  if (text.size() > kMaxSettingsFileBytes) return kResultFileError;
  std::u16string temp(path);
  temp += u".tmp";
  ce::UniqueHandle file(CreateForWriting(temp));
  if (!file && ce::GetLastError() == ce::ERROR_PATH_NOT_FOUND && make_folders != nullptr) {
    make_folders(path);
    file.reset(CreateForWriting(temp));
  }
  if (!file) return kResultFileError;
  bool ok = WriteWhole(file.get(), text) && ce::FlushFileBuffers(file.get());
  file.reset();
  // The platform's copy puts a complete file in the old one's place in one
  // step, so the old file stays whole until the new one is.
  ok = ok && ce::CopyFile(temp, path, 0);
  ce::DeleteFile(temp);
  return ok ? kResultOk : kResultFileError;
}

int ReadSettingsFile(std::u16string_view path, std::string& bytes) {
  bytes.clear();
  ce::UniqueHandle file(ce::CreateFile(path, ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
  if (!file) return kResultFileError;
  char chunk[4096];
  for (;;) {
    ce::DWORD got = 0;
    if (!ce::ReadFile(file.get(), chunk, sizeof chunk, &got)) return kResultFileError;
    if (got == 0) break;
    if (bytes.size() + got > kMaxSettingsFileBytes) {
      bytes.clear();
      return kResultFileError;
    }
    bytes.append(chunk, got);
  }
  return kResultOk;
}

}  // namespace kx::settings
