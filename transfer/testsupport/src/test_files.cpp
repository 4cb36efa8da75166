/*
 * Turns the file access layer's calls, which return 0 on success, into simple results for tests.
 * Each handle is opened and closed within one helper, so callers own none.
 */
#include "kirp/test_files.h"

#include "ce/text.h"
#include "kirp/file_access.h"

namespace kirp {

bool WriteTestFile(const std::string& path, std::string_view bytes, ce::DWORD attributes) {
  ce::HANDLE h = nullptr;
  if (CreateForWrite(path, ce::FILE_ATTRIBUTE_NORMAL, &h) != 0) return false;
  ce::DWORD written = 0;
  const bool wrote = WriteBytes(h, bytes.data(), static_cast<ce::DWORD>(bytes.size()), &written) == 0 &&
                     written == bytes.size();
  // CloseFile stands first so that the handle is closed even after a failed write. The attributes
  // go on last, and only when writing and closing both succeeded.
  return CloseFile(h) == 0 && wrote && SetAttributes(path, attributes) == 0;
}

std::optional<std::string> ReadTestFile(const std::string& path) {
  ce::HANDLE h = nullptr;
  if (OpenExisting(path, ce::GENERIC_READ, &h) != 0) return std::nullopt;
  std::string out;
  char piece[8192];
  for (;;) {
    ce::DWORD read = 0;
    if (ReadBytes(h, piece, sizeof piece, &read) != 0 || read == 0) break;
    // Appending by count keeps zero bytes inside the file.
    out.append(piece, read);
  }
  CloseFile(h);
  return out;
}

ce::DWORD TestFileAttributes(const std::string& path) {
  ce::DWORD a = 0;
  return GetAttributes(path, &a) == 0 ? a : ce::INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> FolderNames(std::u16string_view folder) {
  std::vector<std::string> names;
  ce::WIN32_FIND_DATA data{};
  const ce::HANDLE find = ce::FindFirstFile(std::u16string(folder) + u"\\*.*", &data);
  if (!ce::IsValidHandle(find)) return names;
  // FindFirstFile has already filled in the first entry, so it is stored before asking for the
  // next.
  do {
    names.push_back(ce::Utf16ToUtf8(data.cFileName));
  } while (ce::FindNextFile(find, &data));
  ce::FindClose(find);
  return names;
}

}  // namespace kirp
