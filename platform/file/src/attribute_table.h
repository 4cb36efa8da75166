// The attributes that the host has no place for (read-only, hidden, system,
// archive, temporary, ROM) and set creation times, kept beside the files: each
// host folder may hold a table file ":attributes" with one line per entry of
// that folder. The ':' keeps it out of reach of the platform's names, which
// cannot hold one. A moved folder takes its entries' table with it; moves,
// copies and deletes of single entries update the tables of their folders.
// Changes are made under the TreeLock and replace the table file atomically;
// readers need no lock.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "ce/file.h"
#include "ce/types.h"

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
};

using AttributeTable = std::map<std::string, StoredEntry>;  // by host name

AttributeTable ReadAttributeTable(const std::filesystem::path& dir);
StoredEntry StoredEntryOf(const std::filesystem::path& dir, const std::string& name);
// Sets (or with an empty entry erases) the entry of `name` in `dir`'s table.
// Entries of names that are no longer in the folder are dropped on the way.
bool SetStoredEntry(const std::filesystem::path& dir, const std::string& name, const StoredEntry& entry);

}  // namespace ce
