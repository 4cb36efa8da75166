// Calls on paths of the tree: attributes, delete, move, copy, folders.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "attribute_table.h"
#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/text.h"
#include "file_object.h"
#include "file_tree.h"

namespace ce {

namespace {

BOOL Fail(DWORD err) {
  SetLastError(err);
  return 0;
}

BOOL FailErrno() { return Fail(ErrorFromErrno(errno)); }

// Resolves a path that must name an existing entry (2 when it does not).
std::optional<Resolved> ResolveExisting(TerminalFiles& files, std::u16string_view path) {
  auto r = Resolve(files, path);
  if (r && !r->exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return r;
}

// rename() that never replaces: the caller has looked, this closes the gap
// against changes made outside the platform.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

bool SameEntry(const Resolved& a, const Resolved& b) { return a.parent == b.parent && a.host_name == b.host_name; }

bool IsSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::filesystem::path CopyTempName(const std::filesystem::path& dir) {
  static std::atomic<unsigned> counter{0};
  return dir / (":copy-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// Copies the whole of `in` into a new file `temp`; the new file takes the
// source's times. Returns 0 or the error.
DWORD CopyContents(int in, const std::filesystem::path& temp) {
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return ErrorFromErrno(errno);
  DWORD err = 0;
  std::vector<char> buf(1 << 16);
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(in, buf.data(), buf.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = ErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n && err == 0;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w == 0 ? ERROR_DISK_FULL : ErrorFromErrno(errno);
      if (w > 0) done += w;
    }
    if (err) break;
    offset += n;
  }
  struct stat st;
  if (err == 0 && ::fstat(in, &st) == 0) {
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  if (::close(out) != 0 && err == 0) err = ErrorFromErrno(errno);
  if (err) ::unlink(temp.c_str());
  return err;
}

// Why an existing target may not be replaced by a copy (0 when it may).
DWORD TargetRefusal(TerminalFiles& files, const Resolved& target, BOOL fail_if_exists) {
  if (!target.exists) return 0;
  if (fail_if_exists) return ERROR_FILE_EXISTS;
  if (target.is_root || target.IsDirectory()) return ERROR_ACCESS_DENIED;
  if (WriteProtected(StoredEntryOf(target.parent, target.host_name).attributes)) return ERROR_ACCESS_DENIED;
  if (files.Opens().AnyOpen(target.st.st_dev, target.st.st_ino)) return ERROR_SHARING_VIOLATION;
  return 0;
}

}  // namespace

DWORD GetFileAttributes(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return INVALID_FILE_ATTRIBUTES;
  auto r = ResolveExisting(*files, path);
  if (!r) return INVALID_FILE_ATTRIBUTES;
  if (r->is_root) return FILE_ATTRIBUTE_DIRECTORY;
  return ComposeAttributes(r->IsDirectory(), r->is_mount, StoredEntryOf(r->parent, r->host_name).attributes);
}

BOOL SetFileAttributes(std::u16string_view path, DWORD attributes) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  TreeLock lock(*files);
  auto r = ResolveExisting(*files, path);
  if (!r) return 0;
  if (r->is_root) return Fail(ERROR_ACCESS_DENIED);
  StoredEntry stored = StoredEntryOf(r->parent, r->host_name);
  const DWORD settable = r->IsDirectory() ? kSettableFolderAttributes : kSettableFileAttributes;
  stored.attributes = (attributes & settable) |
                      (stored.attributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE));
  if (!SetStoredEntry(r->parent, r->host_name, stored)) return Fail(ERROR_ACCESS_DENIED);
  return 1;
}

BOOL DeleteFile(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  TreeLock lock(*files);
  auto r = ResolveExisting(*files, path);
  if (!r) return 0;
  if (r->is_root || r->IsDirectory()) return Fail(ERROR_ACCESS_DENIED);
  if (WriteProtected(StoredEntryOf(r->parent, r->host_name).attributes)) return Fail(ERROR_ACCESS_DENIED);
  if (files->Opens().AnyOpen(r->st.st_dev, r->st.st_ino)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(r->Host().c_str()) != 0) return FailErrno();
  SetStoredEntry(r->parent, r->host_name, {});
  return 1;
}

BOOL MoveFile(std::u16string_view from, std::u16string_view to) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  auto written = ParseCePath(to);
  if (!written) return 0;
  if (written->components.empty()) return Fail(ERROR_ALREADY_EXISTS);  // the root
  TreeLock lock(*files);
  auto src = ResolveExisting(*files, from);
  if (!src) return 0;
  if (src->is_root || src->is_mount) return Fail(ERROR_ACCESS_DENIED);
  const StoredEntry stored = StoredEntryOf(src->parent, src->host_name);
  if (stored.attributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)) return Fail(ERROR_ACCESS_DENIED);
  auto dst = Resolve(*files, *written);
  if (!dst) return 0;
  // The new name as written (a move may change only the case of a name).
  auto new_name = Utf16ToUtf8Strict(written->components.back());
  if (!new_name) return Fail(ERROR_INVALID_NAME);
  if (dst->exists && !SameEntry(*src, *dst)) return Fail(ERROR_ALREADY_EXISTS);
  if (src->IsDirectory()) {
    // A folder cannot go into itself.
    const std::string& s = src->target.native();
    const std::string& d = dst->parent.native();
    if (d == s || (d.size() > s.size() && d.compare(0, s.size(), s) == 0 && d[s.size()] == '/'))
      return Fail(ERROR_ACCESS_DENIED);
  }
  const std::filesystem::path new_host = dst->parent / *new_name;
  if (new_host == src->Host()) return 1;
  if (RenameNoReplace(src->Host(), new_host) != 0) return FailErrno();
  SetStoredEntry(src->parent, src->host_name, {});
  SetStoredEntry(dst->parent, *new_name, stored);
  return 1;
}

BOOL MoveFileOver(std::u16string_view from, std::u16string_view to, std::u16string_view aside) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  auto written = ParseCePath(to);
  if (!written) return 0;
  if (written->components.empty()) return Fail(ERROR_ACCESS_DENIED);  // the root
  TreeLock lock(*files);
  auto src = ResolveExisting(*files, from);
  if (!src) return 0;
  if (src->is_root || src->is_mount || src->IsDirectory()) return Fail(ERROR_ACCESS_DENIED);
  const StoredEntry stored = StoredEntryOf(src->parent, src->host_name);
  if (stored.attributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)) return Fail(ERROR_ACCESS_DENIED);
  auto dst = Resolve(*files, *written);
  if (!dst) return 0;
  if (dst->exists && SameEntry(*src, *dst)) return MoveFile(from, to);  // a new case of the same name
  std::string new_name;
  std::optional<Resolved> kept;
  if (dst->exists) {
    if (dst->is_root || dst->is_mount || dst->IsDirectory()) return Fail(ERROR_ACCESS_DENIED);
    if (WriteProtected(StoredEntryOf(dst->parent, dst->host_name).attributes)) return Fail(ERROR_ACCESS_DENIED);
    new_name = dst->host_name;
    if (!aside.empty()) {
      kept = Resolve(*files, aside);
      if (!kept) return 0;
      if (kept->exists) return Fail(ERROR_ALREADY_EXISTS);
      if (kept->parent != dst->parent) return Fail(ERROR_INVALID_PARAMETER);  // beside it, on the same volume
    } else if (files->Opens().AnyOpen(dst->st.st_dev, dst->st.st_ino)) {
      return Fail(ERROR_SHARING_VIOLATION);
    }
  } else {
    auto name = Utf16ToUtf8Strict(written->components.back());
    if (!name) return Fail(ERROR_INVALID_NAME);
    new_name = *name;
  }
  const std::filesystem::path new_host = dst->parent / new_name;
  if (kept) {
    // The replaced file gets its second name first: until the replacement
    // takes its place it is under both, so at no moment under neither.
    auto kept_name = Utf16ToUtf8Strict(kept->path.components.back());
    if (!kept_name) return Fail(ERROR_INVALID_NAME);
    const std::filesystem::path kept_host = kept->parent / *kept_name;
    if (::link(new_host.c_str(), kept_host.c_str()) != 0) return FailErrno();
    SetStoredEntry(kept->parent, *kept_name, StoredEntryOf(dst->parent, dst->host_name));
    if (::rename(src->Host().c_str(), new_host.c_str()) != 0) {
      const int err = errno;
      ::unlink(kept_host.c_str());
      SetStoredEntry(kept->parent, *kept_name, {});
      return Fail(ErrorFromErrno(err));
    }
  } else if ((dst->exists ? ::rename(src->Host().c_str(), new_host.c_str())
                          : RenameNoReplace(src->Host(), new_host)) != 0) {
    return FailErrno();
  }
  SetStoredEntry(src->parent, src->host_name, {});
  SetStoredEntry(dst->parent, new_name, stored);
  return 1;
}

BOOL CopyFile(std::u16string_view from, std::u16string_view to, BOOL fail_if_exists) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  auto target_path = ParseCePath(to);
  if (!target_path) return 0;
  std::shared_ptr<FileObject> source;
  StoredEntry source_stored;
  std::filesystem::path temp;
  {
    TreeLock lock(*files);
    auto src = ResolveExisting(*files, from);
    if (!src) return 0;
    if (src->is_root || src->IsDirectory()) return Fail(ERROR_ACCESS_DENIED);
    auto dst = Resolve(*files, *target_path);
    if (!dst) return 0;
    if (dst->exists && !fail_if_exists && !dst->IsDirectory() && IsSameFile(src->st, dst->st))
      return Fail(ERROR_SHARING_VIOLATION);
    if (DWORD err = TargetRefusal(*files, *dst, fail_if_exists)) return Fail(err);
    // Open as the platform's copy does: reading, others may read.
    source = OpenTreeFile(files, *src, GENERIC_READ, FILE_SHARE_READ, 0);
    if (!source) return 0;
    source_stored = StoredEntryOf(src->parent, src->host_name);
    temp = CopyTempName(dst->parent);
  }
  // The data go to a hidden file beside the target, which replaces the target
  // only when complete: a failed copy leaves the old target as it was.
  if (DWORD err = CopyContents(source->Descriptor(), temp)) return Fail(err);
  TreeLock lock(*files);
  auto dst = Resolve(*files, *target_path);
  DWORD err = dst ? TargetRefusal(*files, *dst, fail_if_exists) : GetLastError();
  if (err == 0) {
    int rc = dst->exists ? ::rename(temp.c_str(), dst->Host().c_str()) : RenameNoReplace(temp, dst->Host());
    if (rc != 0) err = errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno);
  }
  if (err != 0) {
    ::unlink(temp.c_str());
    return Fail(err);
  }
  StoredEntry copy;
  copy.attributes = source_stored.attributes & kSettableFileAttributes;
  SetStoredEntry(dst->parent, dst->host_name, copy);
  return 1;
}

BOOL CreateDirectory(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  TreeLock lock(*files);
  auto r = Resolve(*files, path);
  if (!r) return 0;
  if (r->exists) return Fail(ERROR_ALREADY_EXISTS);
  if (::mkdir(r->Host().c_str(), 0777) != 0) return FailErrno();
  SetStoredEntry(r->parent, r->host_name, {});
  return 1;
}

BOOL RemoveDirectory(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  TreeLock lock(*files);
  auto r = ResolveExisting(*files, path);
  if (!r) return 0;
  if (r->is_root || r->is_mount) return Fail(ERROR_ACCESS_DENIED);
  if (!r->IsDirectory()) return Fail(ERROR_DIRECTORY);
  if (StoredEntryOf(r->parent, r->host_name).attributes & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  // Empty for the platform: nothing but the service's own ':' files.
  std::vector<std::string> own;
  DIR* d = ::opendir(r->target.c_str());
  if (d == nullptr) return FailErrno();
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (n.find(':') == std::string::npos) {
      empty = false;
      break;
    }
    own.push_back(n);
  }
  ::closedir(d);
  if (!empty) return Fail(ERROR_DIR_NOT_EMPTY);
  for (const auto& n : own) ::unlink((r->target / n).c_str());
  if (::rmdir(r->target.c_str()) != 0) return FailErrno();
  if (r->target != r->Host()) ::unlink(r->Host().c_str());  // a link to the folder goes with it
  SetStoredEntry(r->parent, r->host_name, {});
  return 1;
}

std::optional<std::filesystem::path> HostPathOf(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return std::nullopt;
  auto r = Resolve(*files, path);
  if (!r) return std::nullopt;
  return r->exists ? r->target : r->Host();
}

}  // namespace ce
