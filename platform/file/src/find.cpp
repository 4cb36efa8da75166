// Find: the entries of one folder that match a name pattern, in a stable
// order (by name without regard to ASCII case). The names are taken when the
// search starts and each entry is looked at when its turn comes, so entries
// deleted meanwhile are passed over and the rest still come, in order.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "attribute_table.h"
#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/text.h"
#include "file_tree.h"

namespace ce {

namespace {

// Seconds and nanoseconds since 1970 go in, the platform's file time comes out.
FILETIME FromStatx(const struct statx_timestamp& t) { return FileTimeFromUnix(t.tv_sec, t.tv_nsec); }

// One running search. The names and a copy of the folder's attribute table are taken when it is
// made, while sizes and times are read as each entry's turn comes.
class FindObject : public HandleObject {
 public:
  struct Entry {
    std::u16string name;
    std::string host_name;
  };

  // Members are set up in the order they are declared, so table_ and in_root_ read the moved-to
  // dir_ and dir_path_, not the emptied parameters.
  FindObject(std::shared_ptr<TerminalFiles> files, HostFolder dir, CePath dir_path, std::vector<Entry> entries)
      : files_(std::move(files)),
        dir_(std::move(dir)),
        dir_path_(std::move(dir_path)),
        in_root_(dir_path_.components.empty()),
        entries_(std::move(entries)),
        table_(files_->Index().Table(dir_)),
        mounts_(in_root_ ? ListedMounts() : std::vector<std::u16string>{}) {}

  const char* Kind() const override { return "find"; }

  // The next entry that still exists; false at the end.
  bool Next(WIN32_FIND_DATA* data) {
    while (next_ < entries_.size()) {
      // The position moves on before the entry is looked at, so an entry that cannot be shown is
      // passed over once and not tried again.
      const Entry& e = entries_[next_++];
      if (Fill(e, data)) return true;
    }
    return false;
  }

 private:
  bool Fill(const Entry& e, WIN32_FIND_DATA* data) const {
    struct statx sx {};
    // A link is described as itself here. A name that has gone fails the call, and Next goes on to
    // the one after it.
    if (::statx(dir_.Fd(), e.host_name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
      return false;
    if (S_ISLNK(sx.stx_mode)) {
      // Shown only when it leads to a place inside the tree.
      CePath path = dir_path_;
      path.components.push_back(e.name);
      auto target = Resolve(*files_, path);
      if (!target || !target->exists) return false;
      // The target's data replaces the link's, so type, size and times below are the target's. The
      // shown name and the stored attributes remain those of the link's own entry.
      if (::statx(target->target_parent.Fd(), target->target_name.c_str(), AT_SYMLINK_NOFOLLOW,
                  STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    }
    const bool folder = S_ISDIR(sx.stx_mode);
    // Sockets, pipes and devices have no counterpart on the platform and are left out.
    if (!folder && !S_ISREG(sx.stx_mode)) return false;
    StoredEntry stored;
    if (auto it = table_.find(e.host_name); it != table_.end()) stored = it->second;
    const bool mount = in_root_ && folder && IsListedMount(mounts_, e.name);
    data->dwFileAttributes = ComposeAttributes(folder, mount, stored.attributes);
    data->ftLastWriteTime = FromStatx(sx.stx_mtime);
    data->ftLastAccessTime = FromStatx(sx.stx_atime);
    // A file system that keeps no birth time leaves the bit out of stx_mask. ShownCreation then
    // gets no birth time, only the stored entry and the last write time, which must therefore be
    // set before this.
    const std::optional<std::uint64_t> birth =
        (sx.stx_mask & STATX_BTIME) ? std::optional<std::uint64_t>(FileTimeValue(FromStatx(sx.stx_btime)))
                                    : std::nullopt;
    data->ftCreationTime = MakeFileTime(ShownCreation(stored, birth, FileTimeValue(data->ftLastWriteTime)));
    // The size is split into two 32-bit halves: 5368709120 bytes (5 GiB) gives high 1 and low
    // 1073741824. Folders show 0.
    const std::uint64_t size = folder ? 0 : sx.stx_size;
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    data->dwOID = 0;
    data->cFileName = e.name;
    return true;
  }

  std::shared_ptr<TerminalFiles> files_;
  HostFolder dir_;
  CePath dir_path_;
  bool in_root_;
  std::vector<Entry> entries_;
  AttributeTable table_;
  std::vector<std::u16string> mounts_;
  std::size_t next_ = 0;
};

bool HasWildcards(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// The names of `dir` that the platform can show and that match `pattern`.
std::vector<FindObject::Entry> MatchingEntries(TerminalFiles& files, const HostFolder& dir,
                                               std::u16string_view pattern) {
  std::vector<FindObject::Entry> out;
  // A plain name needs no pass over all names. The exact spelling is tried first, then one that
  // differs only in ASCII case: asking for "readme.txt" where only "README.TXT" is stored yields
  // "README.TXT".
  if (!HasWildcards(pattern)) {
    auto utf8 = Utf16ToUtf8Strict(pattern);
    if (!utf8) return out;
    struct stat st;
    std::optional<std::string> found;
    if (::fstatat(dir.Fd(), utf8->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      found = *utf8;
    else
      found = files.Index().FindNoCase(dir, *utf8);
    if (found)
      if (auto name = Utf8ToUtf16Strict(*found)) out.push_back({*name, *found});
    return out;
  }
  // Names returns a vector of its own, so its strings can be moved out without touching the index.
  for (std::string& host : files.Index().Names(dir)) {
    // Names the platform cannot hold stay hidden.
    auto name = Utf8ToUtf16Strict(host);
    if (!name || CheckCeName(*name, false) != 0) continue;
    if (WildcardMatch(pattern, *name)) out.push_back({std::move(*name), std::move(host)});
  }
  std::sort(out.begin(), out.end(), [](const FindObject::Entry& a, const FindObject::Entry& b) {
    std::u16string ua = AsciiUpper(a.name), ub = AsciiUpper(b.name);
    // Names that are equal in upper case are ordered by their own spelling, "A" before "a".
    // Without this second key their order would hang on the unsorted order of Names.
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return out;
}

}  // namespace

// The handle is made only once a first entry has been filled in, so a search that finds nothing
// leaves none behind.
HANDLE FindFirstFile(std::u16string_view pattern, WIN32_FIND_DATA* data) {
  std::u16string_view folder, name;
  SplitLastComponent(pattern, &folder, &name);
  if (name.empty() || name == u"." || name == u"..") {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return InvalidHandle();
  }
  if (DWORD err = CheckCeName(name, true)) {
    SetLastError(err);
    return InvalidHandle();
  }
  auto files = TerminalFiles::Current();
  // Current, Resolve and OpenFolder set the last error themselves when they fail, so it is passed
  // on as it is.
  if (!files) return InvalidHandle();
  auto dir = Resolve(*files, folder);
  if (!dir) return InvalidHandle();
  // Resolve also succeeds for a file or for a last name that does not exist, so both are turned
  // away here.
  if (!dir->IsDirectory()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return InvalidHandle();
  }
  auto host_dir = OpenFolder(*dir);
  if (!host_dir) return InvalidHandle();
  auto entries = MatchingEntries(*files, *host_dir, name);
  auto find = std::make_shared<FindObject>(files, std::move(*host_dir), dir->path, std::move(entries));
  if (!find->Next(data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return InvalidHandle();
  }
  HANDLE h = InsertHandle(find);
  // Links passed over on the way may have left an error from Resolve, which a successful search
  // must not show.
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL FindNextFile(HANDLE h, WIN32_FIND_DATA* data) {
  auto find = LookupHandleAs<FindObject>(h);
  if (!find) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The position stays at the end, so further calls give the same answer.
  if (!find->Next(data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return 0;
  }
  return 1;
}

BOOL FindClose(HANDLE h) {
  // The kind is checked first, so that a handle of another kind is refused and stays open.
  if (!LookupHandleAs<FindObject>(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CloseHandle(h);
}

}  // namespace ce
