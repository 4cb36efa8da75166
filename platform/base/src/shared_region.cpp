#include "ce/shared_region.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace ce {

// The condition is a wake-up count that waiters sleep on as a futex, not a
// process-shared pthread condition: a process killed while it waits on one of
// those leaves the condition's own bookkeeping waiting for it, and the next
// broadcast blocks for ever. A sleeper on the count leaves nothing behind.
struct SharedRegion::Header {
  std::uint64_t magic;
  std::uint64_t payload_size;
  pthread_mutex_t mutex;
  std::uint32_t wakeups;  // one more for every Broadcast
};

namespace {
constexpr std::uint64_t kMagic = 0x4F5256494B524732ULL;  // "ORVIKRG2"

// Takes the region's lock; true when its previous holder died holding it (the
// lock is then made consistent again).
bool LockRegion(pthread_mutex_t* mutex) {
  if (pthread_mutex_lock(mutex) != EOWNERDEAD) return false;
  pthread_mutex_consistent(mutex);
  return true;
}
constexpr std::size_t kHeaderRoom = 256;
static_assert(sizeof(SharedRegion) > 0);
}  // namespace

std::unique_ptr<SharedRegion> SharedRegion::Open(const std::filesystem::path& file, std::size_t payload_size) {
  static_assert(sizeof(Header) <= kHeaderRoom);
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // One process at a time sets a region up.
  if (::flock(fd, LOCK_EX) != 0) {
    ::close(fd);
    return nullptr;
  }
  const std::size_t map_size = kHeaderRoom + payload_size;
  struct stat st {};
  bool fresh = false;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  if (st.st_size == 0) {
    if (::ftruncate(fd, static_cast<off_t>(map_size)) != 0) {
      ::close(fd);
      return nullptr;
    }
    fresh = true;
  } else if (static_cast<std::size_t>(st.st_size) != map_size) {
    ::close(fd);
    return nullptr;
  }
  void* base = ::mmap(nullptr, map_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  auto* header = static_cast<Header*>(base);
  if (fresh || header->magic != kMagic) {
    std::memset(base, 0, map_size);
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&header->mutex, &ma);
    pthread_mutexattr_destroy(&ma);
    header->payload_size = payload_size;
    __atomic_store_n(&header->magic, kMagic, __ATOMIC_RELEASE);
    fresh = true;
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  std::unique_ptr<SharedRegion> region(new SharedRegion);
  region->header_ = header;
  region->payload_ = static_cast<char*>(base) + kHeaderRoom;
  region->payload_size_ = payload_size;
  region->map_size_ = map_size;
  region->created_ = fresh;
  return region;
}

SharedRegion::~SharedRegion() {
  if (header_) ::munmap(header_, map_size_);
}

SharedRegion::Guard::Guard(SharedRegion& region) : region_(region) {
  owner_died_ = LockRegion(&region_.header_->mutex);
}

SharedRegion::Guard::~Guard() { pthread_mutex_unlock(&region_.header_->mutex); }

void SharedRegion::Broadcast() {
  __atomic_add_fetch(&header_->wakeups, 1, __ATOMIC_SEQ_CST);
  ::syscall(SYS_futex, &header_->wakeups, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void SharedRegion::Wait(Guard& guard, std::chrono::nanoseconds max) {
  // The count is read under the lock: a broadcast after the lock is let go
  // changes it, and the futex then returns at once instead of sleeping.
  const std::uint32_t seen = __atomic_load_n(&header_->wakeups, __ATOMIC_SEQ_CST);
  const long long ns = max.count() > 0 ? max.count() : 0;
  timespec relative{};
  relative.tv_sec = static_cast<time_t>(ns / 1000000000LL);
  relative.tv_nsec = static_cast<long>(ns % 1000000000LL);
  pthread_mutex_unlock(&header_->mutex);
  ::syscall(SYS_futex, &header_->wakeups, FUTEX_WAIT, seen, &relative, nullptr, 0);
  if (LockRegion(&header_->mutex)) guard.owner_died_ = true;
}

bool ProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  // A zombie has ended: look at its state.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return true;
  char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

bool ThreadAlive(pid_t pid, pid_t tid) {
  if (!ProcessAlive(pid)) return false;
  if (::syscall(SYS_tgkill, pid, tid, 0) != 0 && errno == ESRCH) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return true;
  char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace ce
