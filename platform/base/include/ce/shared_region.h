// A region of memory shared by a terminal's processes: a file in the
// terminal's run/ folder, mapped by each process, with one process-shared lock
// and one condition. The lock survives a holder that dies (the next taker is
// told so and the region stays usable), and a waiter that dies holds up no
// one. Services keep their cross-process
// tables here (kernel objects, open files, windows).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

namespace ce {

class SharedRegion {
 public:
  // Opens `file` (created with mode 0600 when missing) with room for
  // `payload_size` bytes after the region's header. A new region's payload is
  // zero. Returns null when the file cannot be made or mapped, or when an
  // existing file has another size.
  static std::unique_ptr<SharedRegion> Open(const std::filesystem::path& file, std::size_t payload_size);
  ~SharedRegion();

  SharedRegion(const SharedRegion&) = delete;
  SharedRegion& operator=(const SharedRegion&) = delete;

  void* Payload() const { return payload_; }
  std::size_t PayloadSize() const { return payload_size_; }
  // True when this Open made the region (its payload is fresh zeros).
  bool Created() const { return created_; }

  class Guard {
   public:
    explicit Guard(SharedRegion& region);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // True when the previous holder died holding the lock.
    bool OwnerDied() const { return owner_died_; }

   private:
    friend class SharedRegion;
    SharedRegion& region_;
    bool owner_died_ = false;
  };

  // Wakes every process waiting on the region's condition.
  void Broadcast();
  // Waits on the condition (the guard must be held) for at most `max`; returns
  // early when woken. Callers re-check their own condition afterwards.
  void Wait(Guard& guard, std::chrono::nanoseconds max);

 private:
  SharedRegion() = default;
  struct Header;
  Header* header_ = nullptr;
  void* payload_ = nullptr;
  std::size_t payload_size_ = 0;
  std::size_t map_size_ = 0;
  bool created_ = false;
};

// True while the process `pid` exists (and is not a zombie).
bool ProcessAlive(pid_t pid);
// True while thread `tid` of process `pid` exists.
bool ThreadAlive(pid_t pid, pid_t tid);

}  // namespace ce
