#include "ce/shared_region.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace ce {

struct SharedRegion::Header {
  std::uint64_t magic;
  std::uint64_t payload_size;
  pthread_mutex_t mutex;
  pthread_cond_t cond;
};

namespace {
constexpr std::uint64_t kMagic = 0x4F5256494B524731ULL;  // "ORVIKRG1"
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
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&header->cond, &ca);
    pthread_condattr_destroy(&ca);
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
  int rc = pthread_mutex_lock(&region_.header_->mutex);
  if (rc == EOWNERDEAD) {
    owner_died_ = true;
    pthread_mutex_consistent(&region_.header_->mutex);
  }
}

SharedRegion::Guard::~Guard() { pthread_mutex_unlock(&region_.header_->mutex); }

void SharedRegion::Broadcast() { pthread_cond_broadcast(&header_->cond); }

void SharedRegion::Wait(Guard& guard, std::chrono::nanoseconds max) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long ns = static_cast<long long>(now.tv_nsec) + max.count();
  timespec until{};
  until.tv_sec = now.tv_sec + static_cast<time_t>(ns / 1000000000LL);
  until.tv_nsec = static_cast<long>(ns % 1000000000LL);
  int rc = pthread_cond_timedwait(&header_->cond, &header_->mutex, &until);
  if (rc == EOWNERDEAD) {
    guard.owner_died_ = true;
    pthread_mutex_consistent(&header_->mutex);
  }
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
