// CreateFile and the calls on a file handle.
#include <fcntl.h>
#include <unistd.h>

#include "attribute_table.h"
#include "ce/file.h"
#include "ce/last_error.h"
#include "file_object.h"
#include "file_tree.h"

namespace ce {

namespace {

HANDLE Fail(DWORD err) {
  SetLastError(err);
  return InvalidHandle();
}

// The two failures have different errors: a handle that is not known, and a known one whose object
// is no file. Callers only test for null, since the last error is already set.
std::shared_ptr<FileObject> FileFor(HANDLE h) {
  auto object = LookupHandle(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto file = std::dynamic_pointer_cast<FileObject>(object);
  if (!file) SetLastError(ERROR_INVALID_FUNCTION);  // a device has no size, times or end
  return file;
}

// Opens an entry that Resolve found. The checks run before the file is opened and truncation comes
// after, so a refused call leaves the contents as they were.
HANDLE OpenExisting(const std::shared_ptr<TerminalFiles>& files, const Resolved& r, DWORD access, DWORD share,
                    DWORD disposition, DWORD attributes) {
  if (disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
  if (r.is_root || r.IsDirectory() || !S_ISREG(r.st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // CREATE_ALWAYS has no such condition: it may truncate through a handle that asked for reading
  // only, because ftruncate needs a writable descriptor only on the path that reaches it with
  // GENERIC_WRITE.
  if (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)) return Fail(ERROR_INVALID_PARAMETER);
  FolderIndex& index = files->Index();
  // Attributes belong to the entry's own name in its parent folder, while OpenTreeFile opens the
  // contents through the entry's target.
  StoredEntry stored = index.EntryOf(r.parent, r.host_name);
  // Truncating counts as writing whatever access was asked for, so CREATE_ALWAYS on a read-only
  // file is refused too.
  if (((access & GENERIC_WRITE) || truncate) && WriteProtected(stored.attributes)) return Fail(ERROR_ACCESS_DENIED);
  auto file = OpenTreeFile(files, r, access, share, 0);
  if (!file) return InvalidHandle();
  if (truncate) {
    if (::ftruncate(file->Descriptor(), 0) != 0) return Fail(ErrorFromErrno(errno));
    file->MarkWritten();
  }
  if (disposition == CREATE_ALWAYS) {
    // Replacing a file gives it the new attributes; its creation time stays.
    stored.attributes = attributes & kSettableFileAttributes;
    index.SetEntries(r.parent, {{r.host_name, stored}});
  }
  HANDLE h = InsertHandle(file);
  // Set last, after the calls that may change it. The handle is good in both cases;
  // ERROR_ALREADY_EXISTS only tells the caller that the file was there before.
  SetLastError((disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// O_EXCL makes the host refuse when the name has appeared since Resolve looked, so an existing
// file is never taken for a new one.
HANDLE CreateNew(const std::shared_ptr<TerminalFiles>& files, const Resolved& r, DWORD access, DWORD share,
                 DWORD attributes) {
  auto file = OpenTreeFile(files, r, access, share, O_CREAT | O_EXCL);
  if (!file) return InvalidHandle();
  StoredEntry stored;
  stored.attributes = attributes & kSettableFileAttributes;
  // The host stamps the birth with its own clock. When the terminal's clock differs, the creation
  // time has to be stored, or the file would show the host's.
  if (!TerminalClockIsHost()) stored.creation = TerminalFileTimeNow();
  files->Index().SetEntries(r.parent, {{r.host_name, stored}});  // also clears what a vanished namesake left
  // Even a file that is never written to then gets the terminal's time as its last-write time when
  // the object goes.
  file->MarkWritten();
  HANDLE h = InsertHandle(file);
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

HANDLE CreateFile(std::u16string_view path, DWORD access, DWORD share, DWORD disposition, DWORD attributes) {
  // Device names go first, before the disposition check and the tree lock, so neither applies to
  // them.
  if (IsDeviceName(path)) {
    auto device = OpenDevice(path, access, share);
    if (!device) return InvalidHandle();
    return InsertHandle(device);
  }
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER);
  auto files = TerminalFiles::Current();
  if (!files) return InvalidHandle();
  // Held from the lookup to the end of the open, so that what Resolve found, the share check and
  // the table update all refer to the same state of the tree.
  TreeLock lock(*files);
  auto r = Resolve(*files, path);
  if (!r) return InvalidHandle();
  if (r->exists) return OpenExisting(files, *r, access, share, disposition, attributes);
  if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return Fail(ERROR_FILE_NOT_FOUND);
  return CreateNew(files, *r, access, share, attributes);
}

DWORD GetFileSize(HANDLE h, DWORD* size_high) {
  auto file = FileFor(h);
  return file ? file->Size(size_high) : 0xFFFFFFFF;
}

BOOL SetEndOfFile(HANDLE h) {
  auto file = FileFor(h);
  return file ? file->SetEnd() : 0;
}

BOOL FlushFileBuffers(HANDLE h) {
  auto file = FileFor(h);
  return file ? file->Flush() : 0;
}

BOOL GetFileTime(HANDLE h, FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
  auto file = FileFor(h);
  return file ? file->GetTimes(creation, last_access, last_write) : 0;
}

BOOL SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* last_access, const FILETIME* last_write) {
  auto file = FileFor(h);
  return file ? file->SetTimes(creation, last_access, last_write) : 0;
}

}  // namespace ce
