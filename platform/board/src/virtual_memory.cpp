// Virtual memory: reservations of address space, and copies of the board's
// kernel or physical addresses into them (register windows through the
// accessors, the capture RAM as shared memory).
#include "ce/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

#include "ce/imager_board.h"
#include "ce/last_error.h"
#include "imager_hardware.h"
#include "peripheral.h"

namespace ce {

namespace {

// The lock covers both the table and the mappings it describes, so it is held across the mmap,
// mprotect and munmap calls as well.
struct Reservations {
  std::mutex lock;
  std::map<std::uintptr_t, std::size_t> by_start;  // start -> bytes
  // Matched against the exact start address of a copy, not against its range.
  std::set<DWORD> failing_copies;
};

Reservations& TheReservations() {
  static auto* r = new Reservations;
  return *r;
}

std::size_t Page() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }
// Rounds up to whole pages: with 4096-byte pages, 1 gives 4096, 4096 stays and 4097 gives 8192.
// Zero stays zero, so callers check for it themselves.
std::size_t PageRounded(std::size_t n) { return (n + Page() - 1) / Page() * Page(); }

// Whether [at, at + size) lies in one reservation (the caller holds the lock).
bool Reserved(Reservations& r, std::uintptr_t at, std::size_t size) {
  // upper_bound finds the first reservation that starts after `at`, so only the one before it can
  // contain the address. For a reservation of 0x4000 bytes at 0x10000, 0x1000 bytes at 0x13000
  // just fit and 0x2000 do not.
  auto it = r.by_start.upper_bound(at);
  if (it == r.by_start.begin()) return false;
  --it;
  return at + size <= it->first + it->second;
}

BOOL Refuse(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

void* VirtualAlloc(void* address, DWORD size, DWORD type, DWORD protect) {
  Reservations& r = TheReservations();
  std::lock_guard g(r.lock);
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::size_t bytes = PageRounded(size);
  if (address == nullptr && (type & MEM_RESERVE)) {
    // A plain reservation is inaccessible memory: it holds the address range until a commit or a
    // copy makes use of it.
    const int prot = (type & MEM_COMMIT) && (protect & PAGE_READWRITE) ? PROT_READ | PROT_WRITE : PROT_NONE;
    void* p = ::mmap(nullptr, bytes, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    r.by_start[reinterpret_cast<std::uintptr_t>(p)] = bytes;
    return p;
  }
  if (address != nullptr && type == MEM_COMMIT) {
    const auto at = reinterpret_cast<std::uintptr_t>(address) / Page() * Page();
    // A commit only changes the protection of pages reserved earlier, so a range that leaves its
    // reservation is refused before mprotect can touch foreign memory.
    if (!Reserved(r, at, bytes)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const int prot = protect & PAGE_READWRITE ? PROT_READ | PROT_WRITE : protect & PAGE_READONLY ? PROT_READ : PROT_NONE;
    if (::mprotect(reinterpret_cast<void*>(at), bytes, prot) != 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return address;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

BOOL VirtualCopy(void* dest, void* source, DWORD size, DWORD protect) {
  const auto at = reinterpret_cast<std::uintptr_t>(dest);
  if (size == 0 || at % Page() != 0) return Refuse(ERROR_INVALID_PARAMETER);
  const std::uint64_t from = reinterpret_cast<std::uintptr_t>(source);
  const board::AddressSpace space = protect & PAGE_PHYSICAL ? board::AddressSpace::kPhysical : board::AddressSpace::kKernel;
  // With PAGE_PHYSICAL the source is the physical address divided by 256: 0x0A0000 stands for
  // 0x0A000000. The shift is done in 64 bits, so a source of 0x1000000 gives 0x100000000 and is
  // refused below instead of wrapping to 0.
  const std::uint64_t address = space == board::AddressSpace::kPhysical ? from << 8 : from;
  if (address > 0xFFFFFFFFu) return Refuse(ERROR_INVALID_PARAMETER);
  Reservations& r = TheReservations();
  std::lock_guard g(r.lock);
  // The lock taken above stays held until the mapping is made, so VirtualFree cannot release the
  // reservation in between.
  if (!Reserved(r, at, PageRounded(size))) return Refuse(ERROR_INVALID_PARAMETER);
  if (r.failing_copies.count(static_cast<DWORD>(address))) return Refuse(ERROR_INVALID_PARAMETER);
  const DWORD a = static_cast<DWORD>(address);
  // Only a range wholly inside the capture RAM becomes real shared memory; one that crosses its
  // edge is tried as a register window.
  if (space == board::AddressSpace::kKernel && a >= board::kCaptureRamBase &&
      std::uint64_t{a} + size <= std::uint64_t{board::kCaptureRamBase} + board::kCaptureRamSize) {
    auto b = board::Board::Current();
    if (!b || !board::ImagerHardware::Of(b)->MapCaptureRam(dest, a, size)) return Refuse(ERROR_INVALID_PARAMETER);
    return 1;
  }
  // A window of registers: the range stays inaccessible and the accessors
  // reach the peripheral through it.
  if (!board::MapWindowAt(at, space, a, size)) return Refuse(ERROR_INVALID_PARAMETER);
  return 1;
}

BOOL VirtualFree(void* address, DWORD size, DWORD free_type) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  Reservations& r = TheReservations();
  std::lock_guard g(r.lock);
  if (free_type == MEM_RELEASE) {
    // A release takes the whole reservation: the address must be its exact start and the size
    // zero.
    auto it = r.by_start.find(at);
    if (size != 0 || it == r.by_start.end()) return Refuse(ERROR_INVALID_PARAMETER);
    // The windows go first, because after munmap the host may give the same addresses to another
    // mapping, which the old windows would then cover.
    board::UnmapWindowsIn(at, it->second);
    ::munmap(address, it->second);
    r.by_start.erase(it);
    return 1;
  }
  if (free_type == MEM_DECOMMIT) {
    const std::size_t bytes = PageRounded(size);
    if (size == 0 || at % Page() != 0 || !Reserved(r, at, bytes)) return Refuse(ERROR_INVALID_PARAMETER);
    board::UnmapWindowsIn(at, bytes);
    // MAP_FIXED replaces the pages in place with fresh inaccessible ones. Their contents and any
    // capture RAM mapped there are dropped, but the range stays in by_start and can be committed
    // or copied into again.
    void* p = ::mmap(address, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    return p == address ? 1 : Refuse(ERROR_INVALID_PARAMETER);
  }
  return Refuse(ERROR_INVALID_PARAMETER);
}

namespace board {

// The refusal lasts until it is lifted with `fail` false. Addresses are kept in a set, so one such
// call undoes repeated requests.
void FailVirtualCopy(DWORD kernel_address, bool fail) {
  Reservations& r = TheReservations();
  std::lock_guard g(r.lock);
  if (fail) {
    r.failing_copies.insert(kernel_address);
  } else {
    r.failing_copies.erase(kernel_address);
  }
}

}  // namespace board

}  // namespace ce
