// The attributes that the host has no place for (read-only, hidden, system,
// archive, temporary, ROM) and set creation times, kept beside the files: each
// host folder may hold a table file ":attributes" with one line per entry of
// that folder. The ':' keeps it out of reach of the platform's names, which
// cannot hold one. A moved folder takes its entries' table with it; moves,
// copies and deletes of single entries update the tables of their folders.
// Changes are made under the TreeLock and replace the table file atomically
// (written whole as ":attributes.new", then renamed over it); readers need no
// lock. A table is written only when an entry changes: a file with the
// default attributes and no creation time of its own has no line.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ce/file.h"
#include "ce/types.h"
#include "host_folder.h"

namespace ce {

// The bits the table keeps; a folder's own bit and a mount's temporary bit
// come from the host and from terminal.conf.
inline constexpr DWORD kStoredAttributeMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_INROM |
                                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_ROMMODULE;
// What SetFileAttributes and CreateFile may set (ROM stays as the image made it).
inline constexpr DWORD kSettableFileAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                                 FILE_ATTRIBUTE_TEMPORARY;
inline constexpr DWORD kSettableFolderAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The attributes the platform reports for an entry.
inline DWORD ComposeAttributes(bool folder, bool mount, DWORD stored) {
  DWORD a = stored & kStoredAttributeMask;
  if (folder) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (mount) a |= FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

// Files that may be neither written nor deleted.
inline bool WriteProtected(DWORD stored) {
  return (stored & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)) != 0;
}

inline constexpr const char* kAttributeTableName = ":attributes";

struct StoredEntry {
  DWORD attributes = 0;          // only the bits kept here (kStoredAttributeMask)
  std::uint64_t creation = 0;    // file time; 0 when none was set
  bool Empty() const { return attributes == 0 && creation == 0; }
  bool operator==(const StoredEntry&) const = default;
};

using AttributeTable = std::map<std::string, StoredEntry>;  // by host name

// The creation time a file shows (file times): the one set for it, else its
// birth on the host, or its last-write time when that is earlier (a file
// given an earlier time, as a received file is given the time it had on the
// peer, shows that time as its creation too). So a file whose creation time
// is set to the time it was also given as its last-write time needs no line.
inline std::uint64_t ShownCreation(const StoredEntry& e, std::optional<std::uint64_t> birth, std::uint64_t last_write) {
  if (e.creation != 0) return e.creation;
  return birth && *birth < last_write ? *birth : last_write;
}

// The table in the file's text: lines "<attributes hex> <creation> <name>";
// a later line of a name holds; broken lines and lines of empty entries are
// passed over.
AttributeTable ParseAttributeTable(std::string_view text);
std::string FormatAttributeTable(const AttributeTable& table);

// The table file open as `fd`, read whole.
AttributeTable ReadAttributeTable(int fd);
// Replaces the table file of `folder` with `table` in one step (removes it
// when the table is empty), and tells what the new file is (`*exists` false
// when there is none). False when it cannot be written.
bool WriteAttributeTable(const HostFolder& folder, const AttributeTable& table, struct stat* written, bool* exists);

}  // namespace ce
