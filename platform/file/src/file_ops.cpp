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

// Records the error and gives the 0 that a failed call returns, so that a check can end the call
// in one statement.
BOOL Fail(DWORD err) {
  SetLastError(err);
  return 0;
}

// Reads errno as it stands, so it must come straight after the failing system call, before cleanup
// or index calls can change it.
BOOL FailErrno() { return Fail(ErrorFromErrno(errno)); }

// Resolves a path that must name an existing entry (2 when it does not).
std::optional<Resolved> ResolveExisting(TerminalFiles& files, std::u16string_view path) {
  // Resolve succeeds with `exists` false when only the last name is missing, as calls that make a
  // new entry need; here that case becomes an error. When Resolve itself fails, its last error is
  // left as set.
  auto r = Resolve(files, path);
  if (r && !r->exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return r;
}

// renameat() that never replaces: the caller has looked, this closes the gap
// against changes made beside the platform.
int RenameNoReplace(const HostFolder& from_dir, const std::string& from, const HostFolder& to_dir,
                    const std::string& to) {
  if (::renameat2(from_dir.Fd(), from.c_str(), to_dir.Fd(), to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two mean that the host's kernel or file system cannot do the flagged rename, so the
  // check is made by hand below. Other errors, such as EEXIST or EXDEV, are the real answer and go
  // back to the caller.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  // Not following links matters: a link that leads nowhere still occupies the name.
  if (::fstatat(to_dir.Fd(), to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(from_dir.Fd(), from.c_str(), to_dir.Fd(), to.c_str());
}

// Replaces an existing target in one step, so the name is not missing at any moment. Callers must
// already have decided that the target may go.
int Rename(const HostFolder& from_dir, const std::string& from, const HostFolder& to_dir, const std::string& to) {
  return ::renameat(from_dir.Fd(), from.c_str(), to_dir.Fd(), to.c_str());
}

// Compares the entries themselves, not what links lead to. Resolve gives the stored spelling, so
// two paths that differ only in case match once the entry exists.
bool SameEntry(const Resolved& a, const Resolved& b) { return a.parent.Same(b.parent) && a.host_name == b.host_name; }

// Compares what the names lead to, so a link and its target, or two hard links, count as one file.
bool IsSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name of a copy's working file: hidden from the platform by its ':', and
// removed by the next listing of its folder once its process is gone
// (folder_index.h).
std::string CopyTempName() {
  // The counter is per process and the process id tells processes apart, giving for example
  // ":copy-812-0" and then ":copy-812-1".
  static std::atomic<unsigned> counter{0};
  return ":copy-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Copies the whole of `in` into the new file `out`; the copy takes the
// source's times. Returns 0 or the error.
DWORD CopyContents(int in, int out) {
  DWORD err = 0;
  std::vector<char> buf(1 << 16);
  off_t offset = 0;
  for (;;) {
    // Reads at its own offset, so the position of the source's descriptor stays where it was. A
    // short read is fine: the offset moves on by what was read.
    ssize_t n = ::pread(in, buf.data(), buf.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = ErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    // A write may take only part of the block: with n = 65536 and a first write of 40000, the next
    // one starts at 40000 and asks for 25536.
    for (ssize_t done = 0; done < n && err == 0;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      // A write that takes nothing must end the copy, or this loop would repeat it without end.
      if (w <= 0) err = w == 0 ? ERROR_DISK_FULL : ErrorFromErrno(errno);
      if (w > 0) done += w;
    }
    if (err) break;
    offset += n;
  }
  struct stat st;
  // Done after the last write, since each write would set the modification time to the present
  // again.
  if (err == 0 && ::fstat(in, &st) == 0) {
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  return err;
}

// Why an existing target may not be replaced by a copy (0 when it may).
DWORD TargetRefusal(TerminalFiles& files, const Resolved& target, BOOL fail_if_exists) {
  // The order of the checks decides which error the caller sees: an existing folder with
  // `fail_if_exists` set gives ERROR_FILE_EXISTS, not ERROR_ACCESS_DENIED. CopyFile asks twice,
  // before and after copying the data.
  if (!target.exists) return 0;
  if (fail_if_exists) return ERROR_FILE_EXISTS;
  if (target.is_root || target.IsDirectory()) return ERROR_ACCESS_DENIED;
  if (WriteProtected(files.Index().EntryOf(target.parent, target.host_name).attributes)) return ERROR_ACCESS_DENIED;
  // Looked up by device and inode, so an open made through another name of the same file counts
  // too.
  if (files.Opens().AnyOpen(target.st.st_dev, target.st.st_ino)) return ERROR_SHARING_VIOLATION;
  return 0;
}

}  // namespace

DWORD GetFileAttributes(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return INVALID_FILE_ATTRIBUTES;
  auto r = ResolveExisting(*files, path);
  if (!r) return INVALID_FILE_ATTRIBUTES;
  // The root has no name in a parent folder, so there is no index entry to look up for it.
  if (r->is_root) return FILE_ATTRIBUTE_DIRECTORY;
  return ComposeAttributes(r->IsDirectory(), r->is_mount, files->Index().EntryOf(r->parent, r->host_name).attributes);
}

BOOL SetFileAttributes(std::u16string_view path, DWORD attributes) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  // Held from the lookup to the store, because the new attributes are built from the old ones.
  TreeLock lock(*files);
  auto r = ResolveExisting(*files, path);
  if (!r) return 0;
  if (r->is_root) return Fail(ERROR_ACCESS_DENIED);
  FolderIndex& index = files->Index();
  StoredEntry stored = index.EntryOf(r->parent, r->host_name);
  const DWORD settable = r->IsDirectory() ? kSettableFolderAttributes : kSettableFileAttributes;
  // The settable bits are replaced as a whole, and other bits in the request are dropped without
  // an error. The two ROM bits come from the stored entry, so a caller can neither set nor clear
  // them: a request of 0 on an INROM file leaves INROM.
  stored.attributes = (attributes & settable) |
                      (stored.attributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE));
  if (!index.SetEntries(r->parent, {{r->host_name, stored}})) return Fail(ERROR_ACCESS_DENIED);
  return 1;
}

BOOL DeleteFile(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  TreeLock lock(*files);
  auto r = ResolveExisting(*files, path);
  if (!r) return 0;
  if (r->is_root || r->IsDirectory()) return Fail(ERROR_ACCESS_DENIED);
  FolderIndex& index = files->Index();
  if (WriteProtected(index.EntryOf(r->parent, r->host_name).attributes)) return Fail(ERROR_ACCESS_DENIED);
  // The open check goes by the file that a link leads to, while the unlink below removes the entry
  // named in the path, which may be the link itself.
  if (files->Opens().AnyOpen(r->st.st_dev, r->st.st_ino)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlinkat(r->parent.Fd(), r->host_name.c_str(), 0) != 0) return FailErrno();
  index.NamesChanged(r->parent, {}, {r->host_name});
  // An empty entry clears the stored attributes, so a later file of the same name does not inherit
  // them.
  index.SetEntries(r->parent, {{r->host_name, {}}});
  return 1;
}

BOOL MoveFile(std::u16string_view from, std::u16string_view to) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  // Kept apart from the resolved path, whose components Resolve replaces with their stored
  // spelling. The caller's own spelling is needed for the new name.
  auto written = ParseCePath(to);
  if (!written) return 0;
  if (written->components.empty()) return Fail(ERROR_ALREADY_EXISTS);  // the root
  TreeLock lock(*files);
  auto src = ResolveExisting(*files, from);
  if (!src) return 0;
  if (src->is_root || src->is_mount) return Fail(ERROR_ACCESS_DENIED);
  FolderIndex& index = files->Index();
  // Taken before the rename: entries are kept by folder and name, so the attributes have to be
  // carried to the new name by hand.
  const StoredEntry stored = index.EntryOf(src->parent, src->host_name);
  if (stored.attributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)) return Fail(ERROR_ACCESS_DENIED);
  auto dst = Resolve(*files, *written);
  if (!dst) return 0;
  // The new name as written (a move may change only the case of a name).
  auto new_name = Utf16ToUtf8Strict(written->components.back());
  if (!new_name) return Fail(ERROR_INVALID_NAME);
  // A target that is the source itself is let through, so "readme" can become "README".
  if (dst->exists && !SameEntry(*src, *dst)) return Fail(ERROR_ALREADY_EXISTS);
  if (src->IsDirectory()) {
    // A folder cannot go into itself.
    const std::string s = src->target_parent.RelOf(src->target_name);
    const std::string& d = dst->parent.rel;
    // The '/' test keeps siblings apart: with s = "a/b", a target folder "a/b" or "a/b/c" is
    // refused, but "a/bc" passes because d[3] is 'c'.
    if (d == s || (d.size() > s.size() && d.compare(0, s.size(), s) == 0 && d[s.size()] == '/'))
      return Fail(ERROR_ACCESS_DENIED);
  }
  const bool same_folder = src->parent.Same(dst->parent);
  // Nothing to do, and it must end here: the rename below would find its own source in the way and
  // fail with EEXIST.
  if (same_folder && *new_name == src->host_name) return 1;
  if (RenameNoReplace(src->parent, src->host_name, dst->parent, *new_name) != 0) return FailErrno();
  if (same_folder) {
    index.NamesChanged(dst->parent, {*new_name}, {src->host_name});
    index.SetEntries(dst->parent, {{src->host_name, {}}, {*new_name, stored}});
  } else {
    index.NamesChanged(src->parent, {}, {src->host_name});
    index.NamesChanged(dst->parent, {*new_name}, {});
    index.SetEntries(src->parent, {{src->host_name, {}}});
    index.SetEntries(dst->parent, {{*new_name, stored}});
  }
  return 1;
}

// Puts `from` in the place of `to`, whether or not `to` exists. With `aside` given, a replaced
// file lives on under that name; without it, the file is dropped.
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
  FolderIndex& index = files->Index();
  const StoredEntry stored = index.EntryOf(src->parent, src->host_name);
  if (stored.attributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)) return Fail(ERROR_ACCESS_DENIED);
  auto dst = Resolve(*files, *written);
  if (!dst) return 0;
  // MoveFile takes the TreeLock again. That works because TreeLock notes the locks its thread
  // holds and enters the region's lock only the first time.
  if (dst->exists && SameEntry(*src, *dst)) return MoveFile(from, to);  // a new case of the same name
  std::string new_name;
  std::optional<Resolved> kept;
  StoredEntry replaced;
  if (dst->exists) {
    if (dst->is_root || dst->is_mount || dst->IsDirectory()) return Fail(ERROR_ACCESS_DENIED);
    replaced = index.EntryOf(dst->parent, dst->host_name);
    if (WriteProtected(replaced.attributes)) return Fail(ERROR_ACCESS_DENIED);
    // A replaced file passes on its stored spelling: moving over "Data.txt" by the path "data.txt"
    // leaves "Data.txt".
    new_name = dst->host_name;
    // `aside` is looked at only when there is a file to replace. An open target is accepted in
    // this case, since the file stays in the folder under its second name; without `aside` an open
    // target is refused.
    if (!aside.empty()) {
      kept = Resolve(*files, aside);
      if (!kept) return 0;
      if (kept->exists) return Fail(ERROR_ALREADY_EXISTS);
      if (!kept->parent.Same(dst->parent)) return Fail(ERROR_INVALID_PARAMETER);  // beside it, on the same volume
    } else if (files->Opens().AnyOpen(dst->st.st_dev, dst->st.st_ino)) {
      return Fail(ERROR_SHARING_VIOLATION);
    }
  } else {
    auto name = Utf16ToUtf8Strict(written->components.back());
    if (!name) return Fail(ERROR_INVALID_NAME);
    new_name = *name;
  }
  std::vector<std::pair<std::string, StoredEntry>> dst_entries;
  if (kept) {
    // The replaced file gets its second name first: until the replacement
    // takes its place it is under both, so at no moment under neither.
    auto kept_name = Utf16ToUtf8Strict(kept->path.components.back());
    if (!kept_name) return Fail(ERROR_INVALID_NAME);
    // linkat fails when the name is taken, so it cannot overwrite a file that has turned up there
    // since the check.
    if (::linkat(dst->parent.Fd(), new_name.c_str(), kept->parent.Fd(), kept_name->c_str(), 0) != 0) return FailErrno();
    index.NamesChanged(kept->parent, {*kept_name}, {});
    index.SetEntries(kept->parent, {{*kept_name, replaced}});
    if (Rename(src->parent, src->host_name, dst->parent, new_name) != 0) {
      // Saved first, because the undo steps below may change errno. They take the second name away
      // again, which leaves the target as it was.
      const int err = errno;
      ::unlinkat(kept->parent.Fd(), kept_name->c_str(), 0);
      index.NamesChanged(kept->parent, {}, {*kept_name});
      index.SetEntries(kept->parent, {{*kept_name, {}}});
      return Fail(ErrorFromErrno(err));
    }
  } else if ((dst->exists ? Rename(src->parent, src->host_name, dst->parent, new_name)
                          : RenameNoReplace(src->parent, src->host_name, dst->parent, new_name)) != 0) {
    // For a missing target the rename does not replace, so a file that has appeared at that name
    // meanwhile makes the call fail.
    return FailErrno();
  }
  // One write of the table when the file stays in its folder.
  if (src->parent.Same(dst->parent)) {
    index.NamesChanged(dst->parent, {new_name}, {src->host_name});
    // The new name takes the source's attributes, overwriting those stored for the replaced file.
    index.SetEntries(dst->parent, {{src->host_name, {}}, {new_name, stored}});
  } else {
    index.NamesChanged(src->parent, {}, {src->host_name});
    index.NamesChanged(dst->parent, {new_name}, {});
    index.SetEntries(src->parent, {{src->host_name, {}}});
    index.SetEntries(dst->parent, {{new_name, stored}});
  }
  return 1;
}

// Works in three stages: under the lock it checks both paths and opens the source and a working
// file, then it copies the data without the lock, and under the lock again it checks the target
// anew and renames the working file onto it.
BOOL CopyFile(std::u16string_view from, std::u16string_view to, BOOL fail_if_exists) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  auto target_path = ParseCePath(to);
  if (!target_path) return 0;
  FolderIndex& index = files->Index();
  std::shared_ptr<FileObject> source;
  StoredEntry source_stored;
  std::optional<HostFolder> temp_folder;
  const std::string temp = CopyTempName();
  UniqueFd out;
  {
    TreeLock lock(*files);
    auto src = ResolveExisting(*files, from);
    if (!src) return 0;
    if (src->is_root || src->IsDirectory()) return Fail(ERROR_ACCESS_DENIED);
    auto dst = Resolve(*files, *target_path);
    if (!dst) return 0;
    // Left to TargetRefusal when `fail_if_exists` is set, so that the caller then gets
    // ERROR_FILE_EXISTS.
    if (dst->exists && !fail_if_exists && !dst->IsDirectory() && IsSameFile(src->st, dst->st))
      return Fail(ERROR_SHARING_VIOLATION);
    if (DWORD err = TargetRefusal(*files, *dst, fail_if_exists)) return Fail(err);
    // Open as the platform's copy does: reading, others may read.
    source = OpenTreeFile(files, *src, GENERIC_READ, FILE_SHARE_READ, 0);
    // `source` lives until the call returns, so its open stays recorded while the lock is released
    // for the copying.
    if (!source) return 0;
    source_stored = index.EntryOf(src->parent, src->host_name);
    // The data go to a hidden file beside the target, which replaces the
    // target only when complete: a failed copy leaves the old target as it was.
    out =
        UniqueFd(::openat(dst->parent.Fd(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!out) return FailErrno();
    // Both lists are empty because the folder has changed on the host, but by no name that the
    // platform sees.
    index.NamesChanged(dst->parent, {}, {});
    // Remembered because the target path is resolved again later and might then lead to another
    // folder, while the working file stays here.
    temp_folder = dst->parent;
  }
  const int out_fd = out.release();
  DWORD err = CopyContents(source->Descriptor(), out_fd);
  // Closed by hand because close() can report a write error that came late. An earlier error from
  // the copying takes precedence.
  if (::close(out_fd) != 0 && err == 0) err = ErrorFromErrno(errno);
  TreeLock lock(*files);
  std::optional<Resolved> dst;
  if (err == 0) {
    // While the lock was free the target may have been made, opened, protected or removed, so the
    // first answers no longer count.
    dst = Resolve(*files, *target_path);
    err = dst ? TargetRefusal(*files, *dst, fail_if_exists) : GetLastError();
  }
  if (err == 0) {
    const int rc = dst->exists ? Rename(*temp_folder, temp, dst->parent, dst->host_name)
                               : RenameNoReplace(*temp_folder, temp, dst->parent, dst->host_name);
    // EEXIST here means that the target appeared after the check above, so it is reported like any
    // existing target.
    if (rc != 0) err = errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno);
  }
  if (err != 0) {
    ::unlinkat(temp_folder->Fd(), temp.c_str(), 0);
    index.NamesChanged(*temp_folder, {}, {});
    return Fail(err);
  }
  index.NamesChanged(*temp_folder, {}, {});
  index.NamesChanged(dst->parent, {dst->host_name}, {});
  StoredEntry copy;
  // Starts from an empty entry, so nothing stored for a replaced target survives, and the source
  // passes on only its settable bits.
  copy.attributes = source_stored.attributes & kSettableFileAttributes;
  index.SetEntries(dst->parent, {{dst->host_name, copy}});
  return 1;
}

BOOL CreateDirectory(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  TreeLock lock(*files);
  auto r = Resolve(*files, path);
  if (!r) return 0;
  // A file of that name refuses the call just as a folder does.
  if (r->exists) return Fail(ERROR_ALREADY_EXISTS);
  if (::mkdirat(r->parent.Fd(), r->host_name.c_str(), 0777) != 0) return FailErrno();
  files->Index().NamesChanged(r->parent, {r->host_name}, {});
  // Clears whatever the index may still hold under this name from an earlier entry.
  files->Index().SetEntries(r->parent, {{r->host_name, {}}});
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
  FolderIndex& index = files->Index();
  if (index.EntryOf(r->parent, r->host_name).attributes & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  auto folder = OpenFolder(*r);
  if (!folder) return 0;
  // Empty for the platform: nothing but the service's own ':' files.
  std::vector<std::string> own;
  // The folder was opened with O_PATH, which does not allow reading its entries, so it is opened
  // again through ".".
  const int list_fd = ::openat(folder->Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // On success the stream owns the descriptor and closedir() closes it; on failure it is still
  // ours to close.
  DIR* d = list_fd < 0 ? nullptr : ::fdopendir(list_fd);
  if (d == nullptr) {
    if (list_fd >= 0) ::close(list_fd);
    return FailErrno();
  }
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (n.find(':') == std::string::npos) {
      empty = false;
      break;
    }
    // Only collected here: if a visible name turns up later in the listing, the call is refused
    // with nothing deleted.
    own.push_back(n);
  }
  ::closedir(d);
  if (!empty) return Fail(ERROR_DIR_NOT_EMPTY);
  for (const auto& n : own) ::unlinkat(folder->Fd(), n.c_str(), 0);
  // Removes the real folder, since AT_REMOVEDIR does not work on a link. If one of the ':' files
  // could not be deleted, this fails because the folder is not empty.
  if (::unlinkat(r->target_parent.Fd(), r->target_name.c_str(), AT_REMOVEDIR) != 0) return FailErrno();
  index.NamesChanged(*folder, {}, {});  // what was known of it goes with it
  index.NamesChanged(r->target_parent, {}, {r->target_name});
  if (r->IsLink()) {
    ::unlinkat(r->parent.Fd(), r->host_name.c_str(), 0);  // a link to the folder goes with it
    index.NamesChanged(r->parent, {}, {r->host_name});
  }
  // Attributes belong to the entry named in the path, which for a link is the link's name in its
  // own folder.
  index.SetEntries(r->parent, {{r->host_name, {}}});
  return 1;
}

std::optional<std::filesystem::path> HostPathOf(std::u16string_view path) {
  auto files = TerminalFiles::Current();
  if (!files) return std::nullopt;
  auto r = Resolve(*files, path);
  if (!r) return std::nullopt;
  // An existing entry gives the place that links lead to. A missing one gives the place where it
  // would be made, with the last name as the caller wrote it.
  return r->exists ? HostPath(*files, r->target_parent, r->target_name) : HostPath(*files, r->parent, r->host_name);
}

}  // namespace ce
