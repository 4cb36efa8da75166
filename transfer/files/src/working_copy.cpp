#include "kirp/working_copy.h"

#include "ce/file.h"
#include "ce/last_error.h"
#include "kirp/file_access.h"
#include "kirp/name_compare.h"
#include "kirp/recovery_journal.h"
#include "kirp/split_path.h"

namespace kirp {

namespace {

constexpr int kWorkingNameTries = 100;

bool HasFolderAndBase(const PathParts& parts) { return !parts.folder.empty() && !parts.base_name.empty(); }

// The `n`th working name of the kind in the folder of `parts`.
std::string WorkingName(const PathParts& parts, WorkingCopyKind kind, int n) {
  std::string name = parts.drive + parts.folder + "WB";
  if (n != 0) name += std::to_string(n);
  return name + (kind == WorkingCopyKind::kBackup ? ".TMP" : ".ADD");
}

bool NameTaken() {
  const ce::DWORD error = ce::GetLastError();
  return error == ce::ERROR_FILE_EXISTS || error == ce::ERROR_ALREADY_EXISTS;
}

// Tries the working names of the kind in turn with `make` (which makes the
// file new or fails with "exists") and gives the first one made; the name
// `keep_free` is passed over.
template <class Make>
std::optional<std::string> MakeNew(std::string_view path, WorkingCopyKind kind, std::string_view keep_free, Make make) {
  const PathParts parts = SplitPath(path);
  if (!HasFolderAndBase(parts)) {
    ce::SetLastError(ce::ERROR_INVALID_NAME);
    return std::nullopt;
  }
  RecoveryJournal* journal = RecoveryJournal::Active();
  for (int n = 0; n < kWorkingNameTries; ++n) {
    std::string name = WorkingName(parts, kind, n);
    if (EqualNoCase(name, keep_free) == 0) continue;
    auto wide = ToPlatformPath(name);
    if (!wide) return std::nullopt;
    if (ce::GetFileAttributes(*wide) != ce::INVALID_FILE_ATTRIBUTES) continue;  // someone's file
    // In the journal before it is made, so that no working file of a run
    // that is cut off can stay.
    if (journal) journal->Enter(name);
    if (make(*wide)) return name;
    const ce::DWORD error = ce::GetLastError();
    if (journal) journal->Remove(name);
    ce::SetLastError(error);
    if (!NameTaken()) return std::nullopt;
  }
  ce::SetLastError(ce::ERROR_FILE_EXISTS);
  return std::nullopt;
}

bool Exists(std::string_view path) {
  ce::DWORD attributes = 0;
  return GetAttributes(path, &attributes) == 0;
}

}  // namespace

int MakeTempName(int kind, std::string& path) {
  if (path.size() >= kTempNamePathLimit) return -1;
  const PathParts parts = SplitPath(path);
  const bool file = HasFolderAndBase(parts);
  switch (kind) {
    case kTempNameCheckFile:
    case kTempNameCheckLocalFile:
      return file ? 0 : -1;
    case kTempNameCheckFileOrFolder:
      if (file) return 0;
      return !parts.folder.empty() && parts.base_name.empty() && parts.extension.empty() ? 1 : -1;
    case kTempNameAppend:
    case kTempNameBackup:
      if (!file) return -1;
      path = WorkingName(parts, kind == kTempNameAppend ? WorkingCopyKind::kAppend : WorkingCopyKind::kBackup, 0);
      return 0;
    default:
      return -1;
  }
}

std::optional<std::string> MakeBackupCopy(std::string_view path, std::string_view keep_free) {
  auto source = ToPlatformPath(path);
  if (!source) return std::nullopt;
  return MakeNew(path, WorkingCopyKind::kBackup, keep_free,
                 [&](const std::u16string& name) { return ce::CopyFile(*source, name, /*fail_if_exists=*/1) != 0; });
}

std::optional<std::string> MakeWorkingFile(std::string_view path, WorkingCopyKind kind, ce::HANDLE* kept) {
  // A file named like a working file (an append to a new "WB.ADD") keeps its name for itself.
  return MakeNew(path, kind, path, [kept](const std::u16string& name) {
    const ce::HANDLE h = ce::CreateFile(name, ce::GENERIC_WRITE, 0, ce::CREATE_NEW, ce::FILE_ATTRIBUTE_NORMAL);
    if (!ce::IsValidHandle(h)) return false;
    if (kept != nullptr) {
      *kept = h;
    } else {
      ce::CloseHandle(h);
    }
    return true;
  });
}

int DeleteWorkingCopy(std::string_view path) {
  if (Exists(path)) {
    SetAttributes(path, ce::FILE_ATTRIBUTE_NORMAL);
    if (DeletePath(path) != 0) return -1;
  }
  if (RecoveryJournal* journal = RecoveryJournal::Active()) journal->Remove(path);
  return 0;
}

int PutWorkingFileInPlace(std::string_view working, std::string_view target, std::optional<ce::DWORD> target_attributes,
                          InUseTarget in_use) {
  ce::DWORD after = 0;
  if (GetAttributes(working, &after) != 0) return -1;
  std::optional<ce::DWORD> now;
  if (ce::DWORD found = 0; GetAttributes(target, &found) == 0) now = found;
  if (!target_attributes) target_attributes = now;
  // The journal's entry of the working file (delete it if it is still
  // there) is all the next run needs unless the target's attributes were
  // changed for the step, or the target would show other attributes than
  // the file's if the run were cut off between the file taking its place and
  // its attributes being carried over.
  const bool attributes_to_put_right =
      (now && target_attributes != now) || after != now.value_or(ce::FILE_ATTRIBUTE_NORMAL);
  RecoveryJournal* journal = RecoveryJournal::Active();
  if (journal && attributes_to_put_right) journal->EnterReplacing(working, target, target_attributes, after);
  if (PutInPlace(working, target, in_use) != 0) return -1;
  if (journal) journal->Remove(working);
  return 0;
}

}  // namespace kirp
