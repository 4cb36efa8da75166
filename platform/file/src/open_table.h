// The terminal's table of open files, shared by its processes (in the
// SharedRegion run/open-files). An entry is one open handle: the host file's
// identity (device and inode, so that it follows the file through moves), the
// process that holds it, and its access and share modes. Callers hold the
// TreeLock. Entries of processes that have ended are swept when they are met.
#pragma once
#include <sys/types.h>

#include <cstdint>

#include "ce/types.h"

namespace ce {

struct OpenRecord {
  std::uint64_t dev;
  std::uint64_t ino;
  std::uint64_t serial;      // 0: free
  std::uint64_t start_time;  // of the holding process, to tell a reused pid
  std::int32_t pid;
  std::uint32_t access;
  std::uint32_t share;
  std::uint32_t reserved;
};

struct OpenSlot {
  std::uint32_t index = 0;
  std::uint64_t serial = 0;
};

struct OpenTable {
  static constexpr std::uint32_t kCapacity = 4096;
  std::uint64_t next_serial;
  std::uint32_t used;  // records at and above this index have never been used
  std::uint32_t reserved;
  OpenRecord records[kCapacity];

  // 0 when a new open with `access` and `share` may join the opens of the
  // file, else ERROR_SHARING_VIOLATION.
  DWORD CheckShare(std::uint64_t dev, std::uint64_t ino, DWORD access, DWORD share);
  // True when any live process holds the file open.
  bool AnyOpen(std::uint64_t dev, std::uint64_t ino);
  // Records an open of this process; false (ERROR_TOO_MANY_OPEN_FILES) when full.
  bool Add(std::uint64_t dev, std::uint64_t ino, DWORD access, DWORD share, OpenSlot* slot);
  // Drops an entry made by Add in this process.
  void Remove(const OpenSlot& slot);
};

// The start time of this process (ticks since boot), as /proc tells it.
std::uint64_t ProcessStartTime(pid_t pid);

}  // namespace ce
