// The journaled changes: each writes its record (what undoes it) before it
// changes anything; outside an installation they are the plain calls.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ce/file.h"
#include "ce/install_journal.h"
#include "ce/last_error.h"
#include "ce/registry_text.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "journal_file.h"
#include "registry_snapshot.h"

namespace ce {

namespace {

using journal::Exists;

constexpr DWORD ERROR_WRITE_FAULT = 29;  // the journal could not take the record

// The root handle's number in decimal, so that a line of text can carry it. A later run can use it
// only for a root whose handle value is the same in every process.
std::string Root(HKEY root) { return std::to_string(reinterpret_cast<std::uintptr_t>(root)); }

// Gives the BOOL calls their failure in one expression. It is returned before the change itself,
// so a change without a record is never made.
BOOL JournalFull() {
  SetLastError(ERROR_WRITE_FAULT);
  return 0;
}

}  // namespace

BOOL JournaledMoveFile(std::u16string_view from, std::u16string_view to) {
  // Checked before anything is recorded, so a missing source gives the same error inside and
  // outside an installation and leaves no record behind.
  if (!Exists(from)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // No count means that no installation is open. Inside one, the count goes into the aside name.
  const auto n = journal::OpenRecordCount();
  if (!n) return MoveFileOver(from, to);
  // The aside name stays empty when nothing is at the target, and the record's third field then
  // says that there is no old file to put back.
  const std::u16string aside = Exists(to) ? journal::AsideName(to, *n) : std::u16string();
  if (!journal::Append("move", {Utf16ToUtf8(from), Utf16ToUtf8(to), Utf16ToUtf8(aside)})) return JournalFull();
  return aside.empty() ? MoveFileOver(from, to) : MoveFileOver(from, to, aside);
}

BOOL JournaledDeleteFile(std::u16string_view path) {
  const DWORD attributes = GetFileAttributes(path);
  const auto n = journal::OpenRecordCount();
  // What the plain call refuses is refused alike: a missing, read-only or
  // ROM file, a folder.
  if (!n || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_INROM)))
    return DeleteFile(path);
  // Inside an installation a deletion is only a move to the aside name, so the bytes are still
  // there if it has to be undone.
  const std::u16string aside = journal::AsideName(path, *n);
  if (!journal::Append("delete", {Utf16ToUtf8(path), Utf16ToUtf8(aside)})) return JournalFull();
  return MoveFile(path, aside);
}

BOOL JournaledCreateDirectory(std::u16string_view path) {
  // A folder that is already there gets no record; otherwise the undoing could take away a folder
  // that this installation did not make.
  if (!Exists(path) && journal::OpenRecordCount() && !journal::Append("mkdir", {Utf16ToUtf8(path)}))
    return JournalFull();
  return CreateDirectory(path);
}

BOOL JournaledRemoveDirectory(std::u16string_view path) {
  const DWORD attributes = GetFileAttributes(path);
  // The record comes before the outcome is known: a folder that cannot be removed, because it
  // still holds something, leaves a record without a change.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && journal::OpenRecordCount() &&
      !journal::Append("rmdir", {Utf16ToUtf8(path)}))
    return JournalFull();
  return RemoveDirectory(path);
}

// The caller writes the file itself, after this call and only when it returns true. Outside an
// installation it returns true at once.
bool JournalNewFile(std::u16string_view path) {
  return !journal::OpenRecordCount() || journal::Append("new", {Utf16ToUtf8(path)});
}

LONG JournaledRegSetValue(HKEY root, std::u16string_view key, std::u16string_view name, DWORD type, const void* data,
                          DWORD size) {
  if (journal::OpenRecordCount()) {
    HKEY k = nullptr;
    const bool key_existed = RegOpenKeyEx(root, key, 0, &k) == ERROR_SUCCESS;
    DWORD old_type = 0;
    std::vector<BYTE> old;
    // Without an old value the type stays 0 and the data empty; the record's "1" or "0" tells that
    // apart from an old value that was empty.
    const bool had = key_existed && ReadRegistryValue(k, name, &old_type, &old) == ERROR_SUCCESS;
    if (key_existed) RegCloseKey(k);
    // The outermost key that the value brings along, for the undoing.
    std::u16string created;
    // Walks up from the full key until a key opens. For SOFTWARE\Fresh\Key with only SOFTWARE
    // present, `created` becomes SOFTWARE\Fresh\Key, then SOFTWARE\Fresh, and the walk stops at
    // SOFTWARE. It stays empty when the key existed.
    for (std::u16string_view path = key; !key_existed && !path.empty();) {
      HKEY p = nullptr;
      if (RegOpenKeyEx(root, path, 0, &p) == ERROR_SUCCESS) {
        RegCloseKey(p);
        break;
      }
      created = path;
      // The last component has no backslash left, so the path becomes empty and ends the loop.
      const auto slash = path.find_last_of(u'\\');
      path = path.substr(0, slash == std::u16string_view::npos ? 0 : slash);
    }
    if (!journal::Append("value",
                         {Root(root), Utf16ToUtf8(key), Utf16ToUtf8(name), had ? "1" : "0", std::to_string(old_type),
                          journal::ToHex(old.data(), old.size()), Utf16ToUtf8(created)}))
      return ERROR_WRITE_FAULT;
  }
  HKEY k = nullptr;
  LONG r = RegCreateKeyEx(root, key, 0, &k, nullptr);
  if (r != ERROR_SUCCESS) return r;
  r = RegSetValueEx(k, name, type, data, size);
  RegCloseKey(k);
  return r;
}

LONG JournaledRegDeleteKey(HKEY root, std::u16string_view key) {
  const std::u16string path(key);
  // Root and path take fields 0 and 1, so the snapshot's items start at field 2.
  std::vector<std::string> fields{Root(root), Utf16ToUtf8(path)};
  // A missing key yields no snapshot and no record, and the plain call below reports it.
  if (journal::OpenRecordCount() && journal::SnapshotKey(root, path, &fields) && !journal::Append("delkey", fields))
    return ERROR_WRITE_FAULT;
  return RegDeleteKey(root, path);
}

void InstallPausePointForTest(std::string_view moment) {
  if (!Terminal::HasCurrent()) return;
  const auto wanted = Terminal::Current().Conf().Get("install_pause");
  if (!wanted || *wanted != moment) return;
  const std::filesystem::path run = Terminal::Current().Run();
  {
    // Written under another name and closed before the rename, so whoever waits for install-paused
    // never reads half a note.
    std::ofstream note(run / "install-paused.new", std::ios::trunc);
    note << moment << ' ' << ::getpid() << '\n';
  }
  std::error_code ec;
  std::filesystem::rename(run / "install-paused.new", run / "install-paused", ec);
  // A handled signal makes pause() return, hence the loop.
  for (;;) ::pause();  // until the test kills this process
}

}  // namespace ce
