// What a process knows of the terminal's folders: the names of each folder
// it has looked at (for look-ups without regard to case) and its attribute
// table. What it knows holds while the folder's change counter
// (folder_changes.h) shows the value read before the process looked, and
// while the host's modification time of the folder (for the names) or the
// table file's identity, size and time (for the table; the folder's time
// while it has none) are as they were then: those catch most changes made
// beside the platform, by the host's own tools.
// Its own changes a process applies to what it knows as it makes them, so
// that one filling a folder of thousands of files does not list it again for
// each.
//
// Listing a folder also removes what copies cut short left in it: the
// ":copy-PID-N" files of processes that are no longer there.
#pragma once
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "attribute_table.h"
#include "folder_changes.h"
#include "host_folder.h"

namespace ce {

class FolderIndex {
 public:
  explicit FolderIndex(FolderChanges& changes) : changes_(changes) {}

  // The name in `folder` that equals `name` without regard to ASCII case (the
  // first in name order when there are several); nothing when there is none.
  std::optional<std::string> FindNoCase(const HostFolder& folder, std::string_view name);
  // The names of `folder` that the platform can see (none with ':'), unsorted.
  std::vector<std::string> Names(const HostFolder& folder);

  StoredEntry EntryOf(const HostFolder& folder, const std::string& name);
  AttributeTable Table(const HostFolder& folder);
  // Sets (an empty entry erases) the entries of names of `folder` in one
  // write of its table, and none when nothing changes; entries of names that
  // are no longer in the folder are dropped on the way. The TreeLock must be
  // held. False when the table cannot be written.
  bool SetEntries(const HostFolder& folder, const std::vector<std::pair<std::string, StoredEntry>>& entries);

  // This process has added and removed names of `folder` (the TreeLock held).
  void NamesChanged(const HostFolder& folder, std::initializer_list<std::string_view> added,
                    std::initializer_list<std::string_view> removed);

 private:
  // When what is known was true: the folder's counter and its time then,
  // and the look (NextLook) at which it was taken: a folder found before
  // that shows an older time, which does not make what is known stale.
  struct Stamp {
    bool known = false;
    std::uint64_t version = 0;
    timespec mtime{};
    std::uint64_t changed_look = 0;
  };
  // The table file as the host showed it.
  struct TableFile {
    bool exists = false;
    std::uint64_t ino = 0;
    std::int64_t size = 0;
    timespec mtime{};
    bool operator==(const TableFile& o) const {
      return exists == o.exists && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
             mtime.tv_nsec == o.mtime.tv_nsec;
    }
  };
  struct State {
    Stamp names_stamp;
    std::unordered_map<std::string, std::vector<std::string>> by_upper;  // each list sorted
    std::size_t count = 0;
    bool table_known = false;
    std::uint64_t table_version = 0;
    TableFile table_file;
    AttributeTable table;
    // The folder's time when it was last seen to have no table: while the
    // folder shows that time and the counter is unchanged, none has come
    // (making one adds an entry), and it need not be looked for again.
    bool no_table_seen = false;
    timespec no_table_mtime{};
  };
  struct IdHash {
    std::size_t operator()(const FolderId& id) const { return std::hash<std::uint64_t>()(id.ino ^ (id.dev << 32)); }
  };

  bool Holds(Stamp& stamp, const HostFolder& folder);
  static bool TimeHolds(const Stamp& stamp, const HostFolder& folder);
  void Restamp(Stamp& stamp, const HostFolder& folder, std::uint64_t before, std::uint64_t after);
  static TableFile TableFileOf(const struct stat* st);
  static TableFile TableFileNow(const HostFolder& folder);
  State& StateOf(const HostFolder& folder);
  State& Listed(const HostFolder& folder);
  State& WithTable(const HostFolder& folder);
  static void NoteTableFile(State& state, const HostFolder& folder);
  void Add(State& state, std::string_view name);
  void Remove(State& state, std::string_view name);
  bool Present(State& state, const std::string& name);

  FolderChanges& changes_;
  std::mutex lock_;
  std::unordered_map<FolderId, State, IdHash> states_;
};

}  // namespace ce
