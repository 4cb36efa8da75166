// The table of a terminal's kernel objects (mutexes, events, file mappings),
// kept in a SharedRegion in the terminal's run/ folder so that every process of
// the terminal sees the same objects. Each object has holders: the processes
// that have handles (or views) open on it, with a count each. An object goes
// when its last holder lets go or has died.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "ce/shared_region.h"
#include "ce/types.h"

namespace ce::kernel {

enum class Kind : std::uint32_t { kFree = 0, kMutex = 1, kEvent = 2, kMapping = 3 };

inline constexpr std::size_t kMaxName = 260;
inline constexpr std::size_t kMaxObjects = 1024;
inline constexpr std::size_t kMaxHolders = 4096;

struct ObjectSlot {
  Kind kind;
  std::uint32_t name_len;  // 0: unnamed
  std::uint64_t id;        // unique for each object made; 0 while free
  char16_t name[kMaxName];
  // Mutex: owning thread, recursion count, abandoned by an owner that ended.
  std::int32_t owner_pid;
  std::int32_t owner_tid;
  std::uint32_t recursion;
  std::uint32_t abandoned;
  // Event.
  std::uint32_t manual_reset;
  std::uint32_t signalled;
  std::uint32_t pulse_gen;   // advanced by each pulse
  std::uint32_t pulse_left;  // waiters the last pulse may still release
  // File mapping: size of its memory.
  std::uint64_t size;
};

struct HolderSlot {
  std::uint32_t object;  // slot index + 1; 0 while free
  std::int32_t pid;
  std::uint32_t refs;
};

struct TableData {
  std::uint64_t next_id;
  ObjectSlot objects[kMaxObjects];
  HolderSlot holders[kMaxHolders];
};

// A reference to one object: its slot and the id it had when taken, so that a
// reused slot is never mistaken for the object.
struct ObjectRef {
  std::uint32_t slot = 0;
  std::uint64_t id = 0;
};

class ObjectTable {
 public:
  // The table of this process's terminal (a private one, in a temporary
  // folder, for a process outside any terminal). Null when it cannot be opened.
  static ObjectTable* Current();
  // Every table this process has opened (waiters are woken in all of them).
  static void BroadcastAll();

  SharedRegion& Region() { return *region_; }
  TableData& Data() { return *static_cast<TableData*>(region_->Payload()); }
  const std::filesystem::path& RunDir() const { return run_dir_; }

  // The calls below need the table's lock (a Lock held by the calling thread).

  // The slot of a live object, or null when the reference is stale.
  ObjectSlot* Get(const ObjectRef& ref);
  // Finds a named object (dead holders are cleared first; an object left
  // without holders is gone). Null when there is none.
  ObjectSlot* Find(std::u16string_view name, ObjectRef* ref);
  // Makes a new object held once by this process. Null with the last error
  // set when the table is full.
  ObjectSlot* Make(Kind kind, std::u16string_view name, ObjectRef* ref);
  // This process takes one more hold on the object.
  bool AddHolder(const ObjectRef& ref);
  // This process lets go of one hold; the object goes with the last one.
  void DropHolder(const ObjectRef& ref);
  // Host file that backs a mapping's memory.
  std::filesystem::path MappingFile(std::uint64_t id) const;

 private:
  ObjectTable(std::unique_ptr<SharedRegion> region, std::filesystem::path run_dir);
  void Free(std::uint32_t slot);
  // Clears the holders of a slot whose processes have died; true when the
  // object has holders left.
  bool ClearDeadHolders(std::uint32_t slot);
  void SweepAll();

  std::unique_ptr<SharedRegion> region_;
  std::filesystem::path run_dir_;
};

// Holds the table's lock for the calling thread. Nested locks of the same
// thread on the same table are allowed (the inner one does nothing), so that
// object operations can be called from inside a wait.
class Lock {
 public:
  explicit Lock(ObjectTable& table);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  // Waits on the table's condition for at most `max` (outermost lock only).
  void Wait(std::chrono::nanoseconds max);

 private:
  ObjectTable& table_;
  std::unique_ptr<SharedRegion::Guard> guard_;
};

// The calling thread's identity as mutex owner.
pid_t CurrentPid();
pid_t CurrentTid();

}  // namespace ce::kernel
