// How the terminal's processes tell each other that a folder changed: change
// counters in the shared region run/folder-changes, one for each folder
// (folders whose identities fall on the same slot share one; a change of one
// then only makes a process look at the others again).
//
// Every change that the platform makes to a folder's entries or to its
// attribute table bumps the folder's counter after the change, under the
// TreeLock. What a process has learnt of a folder (its names, its table)
// holds while the counter still shows the value read before it looked: so a
// name made by any process of the terminal is seen by every other at once.
// The host's time stamps cannot serve for this: they move only once per clock
// tick, and two changes within one tick look like one.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "ce/shared_region.h"
#include "host_folder.h"

namespace ce {

class FolderChanges {
 public:
  static constexpr std::size_t kSlots = 4096;
  static constexpr const char* kRegionName = "folder-changes";

  explicit FolderChanges(std::unique_ptr<SharedRegion> region) : region_(std::move(region)) {}

  // The folder's counter now.
  std::uint64_t Version(const FolderId& id) const {
    return std::atomic_ref<std::uint64_t>(Slot(id)).load(std::memory_order_acquire);
  }
  // Counts a change of the folder (made before the call); the new value.
  std::uint64_t Bump(const FolderId& id) {
    return std::atomic_ref<std::uint64_t>(Slot(id)).fetch_add(1, std::memory_order_acq_rel) + 1;
  }

 private:
  std::uint64_t& Slot(const FolderId& id) const {
    const std::uint64_t h = (id.ino * 0x9E3779B97F4A7C15ull) ^ (id.dev * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::uint64_t*>(region_->Payload())[(h >> 20) % kSlots];
  }

  std::unique_ptr<SharedRegion> region_;
};

}  // namespace ce
