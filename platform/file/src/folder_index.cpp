/*
 * Keeps, for each folder by its host identity, the names and the attribute table this process has
 * read, and reads them again when they may be out of date. Listed brings the names up to date and
 * WithTable the table; both read the change counter before they look at the host, so a change
 * counted meanwhile makes the result stale. SetEntries and NamesChanged count a change after it is
 * made and carry what was current over to the new counter value. The public methods take lock_,
 * which is not recursive, and the private helpers rely on it being held.
 */
#include "folder_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace ce {

namespace {

constexpr std::size_t kFoldersKept = 256;

// Only the bytes a to z change, so the bytes of multi-byte UTF-8 letters stay as they are, and "é"
// and "É" remain different names.
std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A copy's working file ":copy-PID-N" whose process is gone.
bool LeftByEndedCopy(std::string_view name) {
  // For ":copy-4711-3" the text up to the dash is "4711", which is the process asked about. A
  // missing or non-numeric number means the file is left alone.
  constexpr std::string_view kPrefix = ":copy-";
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  name.remove_prefix(kPrefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos) return false;
  const std::string pid_text(name.substr(0, dash));
  char* end = nullptr;
  const long pid = std::strtol(pid_text.c_str(), &end, 10);
  // Zero and negative numbers must not reach kill, where they stand for groups of processes.
  if (end == nullptr || *end != '\0' || pid <= 0) return false;
  // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it is gone;
  // EPERM means it runs under another user.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

bool FolderIndex::Holds(Stamp& stamp, const HostFolder& folder) {
  return stamp.known && stamp.version == changes_.Version(folder.Id()) && TimeHolds(stamp, folder);
}

// With changed_look at 8, a folder looked at as number 5 passes whatever time it shows, while one
// looked at as number 9 must show the stamped time.
bool FolderIndex::TimeHolds(const Stamp& stamp, const HostFolder& folder) {
  // A folder seen before this process's last change of it shows the time
  // from before that change: what is known holds for it all the same.
  return folder.looked < stamp.changed_look || SameTime(stamp.mtime, folder.st.st_mtim);
}

// `before` is the counter just ahead of this process's own bump. If the stamp shows 6 and `before`
// is 7, another change was missed, so the names become unknown and the next Listed reads them
// afresh.
void FolderIndex::Restamp(Stamp& stamp, const HostFolder& folder, std::uint64_t before, std::uint64_t after) {
  // What was known before the change, with the change applied, is known
  // after it, with the folder's time as the change left it.
  if (!stamp.known || stamp.version != before || !TimeHolds(stamp, folder)) {
    stamp.known = false;
    return;
  }
  // The time is asked for again because folder.st dates from before the change.
  struct stat st {};
  if (::fstat(folder.Fd(), &st) != 0) {
    stamp.known = false;
    return;
  }
  stamp.version = after;
  stamp.mtime = st.st_mtim;
  stamp.changed_look = NextLook();
}

FolderIndex::State& FolderIndex::StateOf(const HostFolder& folder) {
  // When the table is full, everything is dropped and learnt again on demand. A folder already
  // held does not cause this, so a State reference stays good while one method asks for the same
  // folder repeatedly.
  if (states_.size() >= kFoldersKept && states_.find(folder.Id()) == states_.end()) states_.clear();
  return states_[folder.Id()];
}

FolderIndex::State& FolderIndex::Listed(const HostFolder& folder) {
  State& state = StateOf(folder);
  if (Holds(state.names_stamp, folder)) return state;
  state.by_upper.clear();
  state.count = 0;
  // The stamp is cleared first, so each early return below leaves the names unknown and the next
  // call tries again.
  state.names_stamp = {};
  // If this reads 5 and another process changes the folder during the listing, the counter goes to
  // 6 and the stamp of 5 no longer holds.
  const std::uint64_t version = changes_.Version(folder.Id());
  // The folder's own descriptor is O_PATH and cannot be listed, so "." is opened through it for
  // reading.
  const int fd = ::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return state;
  struct stat st {};
  // The time is taken before the names, so a change made beside the platform during the listing
  // usually shows a later time than the stamp.
  const bool stat_ok = ::fstat(fd, &st) == 0;
  // On success the stream owns the descriptor and closedir closes it; on failure it is still to be
  // closed here.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return state;
  }
  bool removed = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // Names with ':' do not enter the index, so removing a leftover copy needs no bump of the
    // counter.
    if (name.find(':') != std::string_view::npos) {
      if (LeftByEndedCopy(name) && ::unlinkat(folder.Fd(), e->d_name, 0) == 0) removed = true;
      continue;
    }
    Add(state, name);
  }
  // The removals moved the folder's time. With the earlier time in the stamp, the next look would
  // list the folder again for nothing.
  if (removed) ::fstat(::dirfd(dir), &st);
  ::closedir(dir);
  // Without a time there is nothing to check against later: the names serve this call only.
  if (!stat_ok) return state;
  state.names_stamp.known = true;
  state.names_stamp.version = version;
  state.names_stamp.mtime = st.st_mtim;
  state.names_stamp.changed_look = NextLook();
  return state;
}

FolderIndex::TableFile FolderIndex::TableFileOf(const struct stat* st) {
  TableFile file;
  if (st == nullptr) return file;
  file.exists = true;
  file.ino = static_cast<std::uint64_t>(st->st_ino);
  file.size = static_cast<std::int64_t>(st->st_size);
  file.mtime = st->st_mtim;
  return file;
}

FolderIndex::TableFile FolderIndex::TableFileNow(const HostFolder& folder) {
  struct stat st {};
  const bool there = ::fstatat(folder.Fd(), kAttributeTableName, &st, AT_SYMLINK_NOFOLLOW) == 0;
  return TableFileOf(there ? &st : nullptr);
}

// Tries the cheapest check first: a folder known to have no table needs no host call, a known
// table needs one look at its file, and only then is the table read.
FolderIndex::State& FolderIndex::WithTable(const HostFolder& folder) {
  State& state = StateOf(folder);
  const std::uint64_t version = changes_.Version(folder.Id());
  const bool counted = state.table_known && state.table_version == version;
  if (counted && !state.table_file.exists && state.no_table_seen && SameTime(state.no_table_mtime, folder.st.st_mtim))
    return state;
  const TableFile now = TableFileNow(folder);
  if (counted && state.table_file == now) {
    // Other entries may have moved the folder's time since. Noting the new one lets the next call
    // take the short way again if there is no table.
    NoteTableFile(state, folder);
    return state;
  }
  state.table_known = false;
  state.table.clear();
  // O_NOFOLLOW refuses a link in the table's place, and O_NONBLOCK keeps the open from waiting on
  // a pipe put there.
  const int fd = ::openat(folder.Fd(), kAttributeTableName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  // Asked of the open descriptor before reading, so that it describes the file actually read even
  // if the name is given to another meanwhile.
  if (fd >= 0 && ::fstat(fd, &st) != 0) {
    ::close(fd);
    return state;
  }
  if (fd >= 0) {
    state.table = ReadAttributeTable(fd);
    ::close(fd);
  }
  state.table_known = true;
  state.table_version = version;
  state.table_file = TableFileOf(fd >= 0 ? &st : nullptr);
  NoteTableFile(state, folder);
  return state;
}

void FolderIndex::NoteTableFile(State& state, const HostFolder& folder) {
  // The folder's time was taken before the table was looked for, so a
  // table made after that look shows a later time.
  state.no_table_seen = !state.table_file.exists;
  state.no_table_mtime = folder.st.st_mtim;
}

// Spellings that differ only in case share one sorted list: "Readme" and "README" are both under
// "README", in the order "README", "Readme". A name already there is not counted twice.
void FolderIndex::Add(State& state, std::string_view name) {
  auto& list = state.by_upper[UpperAscii(name)];
  auto at = std::lower_bound(list.begin(), list.end(), name);
  if (at != list.end() && *at == name) return;
  list.insert(at, std::string(name));
  ++state.count;
}

void FolderIndex::Remove(State& state, std::string_view name) {
  auto it = state.by_upper.find(UpperAscii(name));
  if (it == state.by_upper.end()) return;
  auto& list = it->second;
  auto at = std::lower_bound(list.begin(), list.end(), name);
  if (at == list.end() || *at != name) return;
  list.erase(at);
  --state.count;
  // An emptied list goes with its key, so the map does not grow with names long gone.
  if (list.empty()) state.by_upper.erase(it);
}

// Compares the exact spelling; the upper-case key only finds the list to search.
bool FolderIndex::Present(State& state, const std::string& name) {
  auto it = state.by_upper.find(UpperAscii(name));
  return it != state.by_upper.end() && std::binary_search(it->second.begin(), it->second.end(), name);
}

std::optional<std::string> FolderIndex::FindNoCase(const HostFolder& folder, std::string_view name) {
  std::lock_guard g(lock_);
  State& state = Listed(folder);
  auto it = state.by_upper.find(UpperAscii(name));
  if (it == state.by_upper.end() || it->second.empty()) return std::nullopt;
  // The lists are sorted by byte, so with "README" and "Readme" stored, a search for "readme"
  // gives "README".
  return it->second.front();
}

std::vector<std::string> FolderIndex::Names(const HostFolder& folder) {
  std::lock_guard g(lock_);
  State& state = Listed(folder);
  std::vector<std::string> names;
  names.reserve(state.count);
  for (const auto& [upper, list] : state.by_upper) names.insert(names.end(), list.begin(), list.end());
  return names;
}

StoredEntry FolderIndex::EntryOf(const HostFolder& folder, const std::string& name) {
  std::lock_guard g(lock_);
  State& state = WithTable(folder);
  auto it = state.table.find(name);
  return it == state.table.end() ? StoredEntry{} : it->second;
}

AttributeTable FolderIndex::Table(const HostFolder& folder) {
  std::lock_guard g(lock_);
  return WithTable(folder).table;
}

// Works on a copy of the table, so what is cached stays as it was until the write has succeeded.
bool FolderIndex::SetEntries(const HostFolder& folder,
                             const std::vector<std::pair<std::string, StoredEntry>>& entries) {
  std::lock_guard g(lock_);
  AttributeTable table = WithTable(folder).table;
  bool changed = false;
  for (const auto& [name, entry] : entries) {
    auto it = table.find(name);
    // Erasing an entry that is not there, or setting one to the value it has, does not count as a
    // change. If nothing else is asked, there is neither a write nor a bump.
    if (entry.Empty()) {
      if (it == table.end()) continue;
      table.erase(it);
    } else {
      if (it != table.end() && it->second == entry) continue;
      table[name] = entry;
    }
    changed = true;
  }
  if (!changed) return true;
  // Drop entries of names that went (deleted beside the platform).
  State& listed = Listed(folder);
  for (auto i = table.begin(); i != table.end();) {
    // Entries set by this call stay without being looked for among the listed names.
    const bool asked = std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == i->first; });
    if (!asked && !Present(listed, i->first))
      i = table.erase(i);
    else
      ++i;
  }
  struct stat written {};
  bool exists = false;
  if (!WriteAttributeTable(folder, table, &written, &exists)) {
    // After a failed write the cached table is not relied on; the next use reads the file.
    StateOf(folder).table_known = false;
    return false;
  }
  const std::uint64_t after = changes_.Bump(folder.Id());
  State& state = StateOf(folder);
  // The platform's names are the same as before, but the write may have moved the folder's time,
  // so their stamp is renewed.
  Restamp(state.names_stamp, folder, after - 1, after);
  state.table_known = true;
  state.table_version = after;
  state.table_file = TableFileOf(exists ? &written : nullptr);
  // folder.st was taken before the write and cannot vouch for a missing table, so the next
  // WithTable looks for the file once.
  state.no_table_seen = false;
  state.table = std::move(table);
  return true;
}

// Call it after the host's folder has changed, so that a process seeing the new counter also finds
// the new names.
void FolderIndex::NamesChanged(const HostFolder& folder, std::initializer_list<std::string_view> added,
                               std::initializer_list<std::string_view> removed) {
  std::lock_guard g(lock_);
  // Counted even when this process knows nothing of the folder, since others may.
  const std::uint64_t after = changes_.Bump(folder.Id());
  auto found = states_.find(folder.Id());
  if (found == states_.end()) return;
  State& state = found->second;
  Restamp(state.names_stamp, folder, after - 1, after);
  // Names do not alter the table, so one current at 7 is current at 8. One left at 6 has missed a
  // change and stays behind to be read again.
  if (state.table_known && state.table_version == after - 1) state.table_version = after;
  if (!state.names_stamp.known) return;
  // Removals come first, so a name in both lists ends up present.
  for (std::string_view name : removed) Remove(state, name);
  for (std::string_view name : added) Add(state, name);
}

}  // namespace ce
