// The installation journal: beginning, committing, and finishing one that
// an installation left (cleaned up when committed, else undone).
#include "ce/install_journal.h"

#include <algorithm>
#include <charconv>

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/registry_text.h"
#include "ce/sync.h"
#include "ce/text.h"
#include "journal_file.h"
#include "registry_snapshot.h"

namespace ce {

using journal::Exists;
using journal::Record;

InstallLock::InstallLock() : mutex_(CreateMutex(0, kInstallMutex)) {
  // An owner that died leaves the mutex abandoned: taken all the same, and
  // its journal is finished by whoever holds it now.
  if (mutex_) WaitForSingleObject(mutex_, INFINITE);
}

InstallLock::~InstallLock() {
  if (!mutex_) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

namespace {

// One of the four roots; anything else in a journal names none.
HKEY RootOf(const std::string& field) {
  std::uintptr_t number = 0;
  std::from_chars(field.data(), field.data() + field.size(), number);
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
    if (reinterpret_cast<std::uintptr_t>(root) == number) return root;
  return nullptr;
}

DWORD NumberOf(const std::string& field) {
  DWORD number = 0;
  std::from_chars(field.data(), field.data() + field.size(), number);
  return number;
}

void PutFileBack(const std::u16string& from, const std::u16string& to, const std::u16string& aside) {
  // The file that was moved goes back to where it came from ...
  if (!Exists(from) && Exists(to)) MoveFile(to, from);
  if (aside.empty() || !Exists(aside)) return;
  // ... and the file it replaced takes its name again. When the name still
  // holds a file, the move never took place and the second name is only a
  // second link to it.
  if (Exists(to)) {
    journal::RemoveFile(aside);
  } else {
    MoveFile(aside, to);
  }
}

bool KeyIsEmpty(HKEY root, const std::u16string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, key, 0, &k) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, values = 0;
  const bool empty =
      RegQueryInfoKey(k, &subkeys, nullptr, &values, nullptr, nullptr) == ERROR_SUCCESS && subkeys == 0 && values == 0;
  RegCloseKey(k);
  return empty;
}

void PutValueBack(const Record& r) {
  const HKEY root = RootOf(r.Field(0));
  if (!root) return;
  const std::u16string key = r.Text(1), name = r.Text(2);
  HKEY k = nullptr;
  if (r.Field(3) == "1") {
    const auto data = journal::FromHex(r.Field(5));
    if (RegCreateKeyEx(root, key, 0, &k, nullptr) != ERROR_SUCCESS) return;
    RegSetValueEx(k, name, NumberOf(r.Field(4)), data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(k);
    return;
  }
  if (RegOpenKeyEx(root, key, 0, &k) == ERROR_SUCCESS) {
    RegDeleteValue(k, name);
    RegCloseKey(k);
  }
  // The keys the value brought along go again while nothing else is in them.
  const std::u16string created = r.Text(6);
  for (std::u16string path = key; !created.empty() && path.size() >= created.size() && KeyIsEmpty(root, path);) {
    RegDeleteKey(root, path);
    const auto slash = path.find_last_of(u'\\');
    if (slash == std::u16string::npos) break;
    path.resize(slash);
  }
}

void Undo(const Record& r) {
  if (r.kind == "move") {
    PutFileBack(r.Text(0), r.Text(1), r.Text(2));
  } else if (r.kind == "delete") {
    if (Exists(r.Text(1)) && !Exists(r.Text(0))) MoveFile(r.Text(1), r.Text(0));
  } else if (r.kind == "new") {
    journal::RemoveFile(r.Text(0));
  } else if (r.kind == "mkdir") {
    RemoveDirectory(r.Text(0));
  } else if (r.kind == "rmdir") {
    CreateDirectory(r.Text(0));
  } else if (r.kind == "value") {
    PutValueBack(r);
  } else if (r.kind == "delkey" && RootOf(r.Field(0))) {
    journal::RestoreKey(RootOf(r.Field(0)), r.Text(1), r.fields, 2);
  }
}

// After the commit only the old copies go.
void LetGo(const Record& r) {
  if (r.kind == "move" && !r.Field(2).empty()) journal::RemoveFile(r.Text(2));
  if (r.kind == "delete") journal::RemoveFile(r.Text(1));
}

}  // namespace

void FinishJournal() {
  if (auto records = journal::ReadRecords()) {
    const bool committed =
        std::any_of(records->begin(), records->end(), [](const Record& r) { return r.kind == "commit"; });
    if (committed) {
      for (const auto& r : *records) LetGo(r);
    } else {
      for (auto it = records->rbegin(); it != records->rend(); ++it) Undo(*it);
    }
  }
  SetFileAttributes(kInstallJournalFile, FILE_ATTRIBUTE_NORMAL);
  DeleteFile(kInstallJournalFile);
  journal::EmptyWorkFolder();
  RemoveDirectory(kInstallWorkFolder);
}

void FinishCutShortInstallation() {
  InstallLock lock;
  FinishJournal();
}

bool BeginJournal() {
  const std::u16string folder(kInstallWorkFolder);
  CreateDirectory(folder.substr(0, folder.find_last_of(u'\\')));
  CreateDirectory(folder);
  journal::EmptyWorkFolder();
  const std::string header = std::string(journal::kHeader) + '\n';
  UniqueHandle h(CreateFile(kInstallJournalFile, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  DWORD written = 0;
  return IsValidHandle(h.get()) && WriteFile(h.get(), header.data(), static_cast<DWORD>(header.size()), &written) &&
         written == header.size() && FlushFileBuffers(h.get());
}

bool CommitJournal() {
  if (!journal::OpenRecordCount()) return true;
  if (!journal::Append("commit", {})) return false;
  InstallPausePointForTest("committed");
  return true;
}

}  // namespace ce
