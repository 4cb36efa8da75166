/*
 * Reads and appends the journal file and does the file steps that undoing and cleaning up share.
 * Nothing is cached: each call opens the journal anew and sees what the file holds then. A record
 * is flushed before Append answers true, so a caller can make its change after that. RemoveFile
 * falls back to moving a file it cannot delete into the work folder, which EmptyWorkFolder clears
 * later.
 */
#include "journal_file.h"

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/install_journal.h"
#include "ce/io_object.h"
#include "ce/last_error.h"
#include "ce/text.h"

namespace ce::journal {

bool Exists(std::u16string_view path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::vector<Record>> ReadRecords() {
  UniqueHandle h(CreateFile(kInstallJournalFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0));
  if (!IsValidHandle(h.get())) return std::nullopt;
  std::string text;
  char buffer[8192];
  DWORD got = 0;
  while (ReadFile(h.get(), buffer, sizeof buffer, &got) && got > 0) text.append(buffer, got);
  return ParseJournal(text);
}

// A commit record anywhere closes the journal, so a committed one and a missing one give the same
// answer.
std::optional<std::size_t> OpenRecordCount() {
  auto records = ReadRecords();
  if (!records) return std::nullopt;
  for (const auto& r : *records)
    if (r.kind == "commit") return std::nullopt;
  return records->size();
}

bool Append(std::string_view kind, const std::vector<std::string>& fields) {
  const std::string line = FormatRecord(kind, fields);
  UniqueHandle h(CreateFile(kInstallJournalFile, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, 0));
  if (!IsValidHandle(h.get())) return false;
  DWORD written = 0;
  return SetFilePointer(h.get(), 0, nullptr, FILE_END) != 0xFFFFFFFF &&
         WriteFile(h.get(), line.data(), static_cast<DWORD>(line.size()), &written) && written == line.size() &&
         FlushFileBuffers(h.get());
}

std::u16string AsideName(std::u16string_view path, std::size_t n) {
  // For \a.dll and n = 3 the first try is \a.dll.~old3, then \a.dll.~old3-1, and so on until a
  // name is free.
  for (std::size_t extra = 0;; ++extra) {
    std::u16string name = std::u16string(path) + u".~old" + Utf8ToUtf16(std::to_string(n));
    if (extra > 0) name += u"-" + Utf8ToUtf16(std::to_string(extra));
    if (!Exists(name)) return name;
  }
}

void RemoveFile(std::u16string_view path) {
  if (!Exists(path)) return;
  SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFile(path)) return;
  CreateDirectory(kInstallWorkFolder);
  for (std::size_t n = 0;; ++n) {
    const std::u16string discard = std::u16string(kInstallWorkFolder) + u"\\discard" + Utf8ToUtf16(std::to_string(n));
    if (Exists(discard)) continue;
    // If the moved file cannot be deleted yet either, it stays here for EmptyWorkFolder.
    if (MoveFile(path, discard)) DeleteFile(discard);
    return;
  }
}

void EmptyWorkFolder() {
  const std::u16string folder(kInstallWorkFolder);
  // The names are gathered first, so that deleting does not disturb the running search.
  std::vector<std::u16string> names;
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile(folder + u"\\*", &found);
  if (!IsValidHandle(search)) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(folder + u"\\" + found.cFileName);
  } while (FindNextFile(search, &found));
  FindClose(search);
  for (const auto& name : names)
    if (!EqualsNoCase(name, kInstallJournalFile)) {
      SetFileAttributes(name, FILE_ATTRIBUTE_NORMAL);
      DeleteFile(name);
    }
}

}  // namespace ce::journal
