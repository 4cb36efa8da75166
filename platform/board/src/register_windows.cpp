// Register windows: the peripheral models' windows in the board's two address
// spaces, the mappings a process has made of them, and the accessors that hand
// each register access to its model.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "ce/last_error.h"
#include "ce/register_access.h"
#include "peripheral.h"
#include "test_hooks.h"

namespace ce {

// `address` is the first byte of the refused access, even when only its tail lies outside the
// mapping.
AccessViolation::AccessViolation(std::uintptr_t at)
    : std::runtime_error("access violation"), address(at) {}

namespace board {

// The fallback makes one model access per byte, so a register that changes between accesses can
// give bytes of different values.
void Peripheral::ReadBytes(DWORD offset, BYTE* out, DWORD count) {
  for (DWORD i = 0; i < count; ++i) out[i] = static_cast<BYTE>(Read(offset + i, 1));
}

namespace {

// Built on first use because registrations run while static objects are initialised, in no fixed
// order between files. It takes no lock, and FindWindow hands out pointers into the vector, so
// registration must be over before lookups start.
std::vector<PeripheralWindow>& Windows() {
  static auto* w = new std::vector<PeripheralWindow>;
  return *w;
}

// One mapping a process made: a range of reserved, inaccessible addresses
// standing for [address, address + size) of a peripheral's window.
struct Mapping {
  std::uintptr_t start;
  DWORD size;
  std::size_t reserved;  // bytes of address space reserved (0: the range is virtual memory's)
  AddressSpace space;
  DWORD address;         // in its space
  // For a window at 0x1000 mapped from 0x1010 this is 0x10; an access 4 bytes into the mapping
  // then reaches the model at 0x14.
  DWORD window_offset;   // of `address` in the peripheral's window
  // Checked on each access, not when the mapping is made.
  bool kernel_only;
  std::shared_ptr<Peripheral> model;
};

// Accessors take the lock shared; whatever adds or removes mappings or models takes it
// exclusively. `by_start` is ordered because Find looks for the nearest start at or below an
// address.
struct Mappings {
  std::shared_mutex lock;
  std::map<std::uintptr_t, Mapping> by_start;
  // The models and static kernel mappings of each board, made once.
  std::map<std::pair<const Board*, std::size_t>, std::shared_ptr<Peripheral>> models;
  // Keyed by board and window index. The index stays valid because windows are only ever appended.
  std::map<std::pair<const Board*, std::size_t>, std::uintptr_t> kernel_starts;
  // Keeps the boards alive, so that a raw pointer used as a key cannot come to mean another board
  // allocated at the same address. A board appears once for each model made on it.
  std::vector<std::shared_ptr<Board>> boards_in_use;
};

Mappings& TheMappings() {
  static auto* m = new Mappings;
  return *m;
}

// Per thread: entering kernel mode on one thread opens nothing to the others.
thread_local bool t_kernel_mode = false;

// The whole range must fit in a single window; one that straddles two is not found. The sums are
// 64-bit so that a range such as 0xFFFFFFFC plus 8 does not wrap to 4 and pass. `*index` is set
// only on success.
const PeripheralWindow* FindWindow(AddressSpace space, DWORD address, DWORD size, std::size_t* index) {
  const auto& windows = Windows();
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const PeripheralWindow& w = windows[i];
    if (w.space == space && address >= w.base &&
        std::uint64_t{address} + size <= std::uint64_t{w.base} + w.size) {
      *index = i;
      return &w;
    }
  }
  return nullptr;
}

bool InSharedRam(DWORD address, DWORD size) {
  return address >= kSharedRamBase && std::uint64_t{address} + size <= std::uint64_t{kSharedRamBase} + kSharedRamSize;
}

// The model of window `index` on `board` (the caller holds the lock).
std::shared_ptr<Peripheral> ModelOf(Mappings& m, const std::shared_ptr<Board>& board, std::size_t index) {
  // Mappings of the same window on the same board share one model, so state held in the model is
  // seen through all of them.
  auto key = std::make_pair(board.get(), index);
  auto it = m.models.find(key);
  if (it != m.models.end()) return it->second;
  std::shared_ptr<Peripheral> model = Windows()[index].make(board);
  m.models[key] = model;
  m.boards_in_use.push_back(board);
  return model;
}

// Reserves address space for a mapping (the caller holds the lock).
std::uintptr_t AddMapping(Mappings& m, const PeripheralWindow& w, std::shared_ptr<Peripheral> model,
                          DWORD address, DWORD size) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages: with 4096-byte pages, 0x10 bytes reserve 4096 and 4097 bytes
  // reserve 8192. `size` keeps the exact length for the bounds checks.
  const std::size_t reserved = (size + page - 1) / page * page;
  // With no access rights, a plain pointer dereference faults instead of silently bypassing the
  // model. Only the accessors can use these addresses.
  void* p = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return 0;
  Mapping map{reinterpret_cast<std::uintptr_t>(p), size, reserved, w.space, address, address - w.base,
              w.kernel_only, std::move(model)};
  m.by_start[map.start] = map;
  return map.start;
}

// The mapping holding [at, at + size), or null for ordinary memory.
const Mapping* Find(Mappings& m, std::uintptr_t at, std::size_t size) {
  // The mapping just before the first start above `at` is the only candidate. With one at 0x5000
  // of 0x20 bytes, a 4-byte access at 0x501C is inside, at 0x501E it throws, and at 0x5020 it
  // counts as ordinary memory. The result points into the map, so it may be used only while the
  // lock is held.
  auto it = m.by_start.upper_bound(at);
  if (it == m.by_start.begin()) return nullptr;
  --it;
  const Mapping& map = it->second;
  if (at >= map.start + map.size) return nullptr;
  if (at + size > map.start + map.size) throw AccessViolation(at);
  return &map;
}

// Checks an access to a mapping and gives the model and the offset in its window.
std::shared_ptr<Peripheral> Reach(const Mapping& map, std::uintptr_t at, DWORD size, DWORD* window_offset) {
  const DWORD offset = static_cast<DWORD>(at - map.start);
  // The mode is tested before the fault hook, so an access refused here never reaches the hook.
  if (map.kernel_only && !t_kernel_mode) throw AccessViolation(at);
  if (hooks::TakeAccessFault(map.space, map.address + offset, size)) throw AccessViolation(at);
  *window_offset = map.window_offset + offset;
  return map.model;
}

// The lock covers only the lookup. The model is called after it is released, through a shared_ptr
// copy, because the Mapping itself may be erased by another thread from then on.
template <class T>
T ReadRegister(const volatile T* reg) {
  const auto at = reinterpret_cast<std::uintptr_t>(reg);
  Mappings& m = TheMappings();
  std::shared_ptr<Peripheral> model;
  DWORD offset = 0;
  {
    std::shared_lock g(m.lock);
    const Mapping* map = Find(m, at, sizeof(T));
    if (map == nullptr) {
      T value;
      // Ordinary memory includes the shared RAM that MmMapIoSpace returns directly. The copy also
      // works for a misaligned pointer.
      std::memcpy(&value, const_cast<const T*>(reg), sizeof value);
      return value;
    }
    model = Reach(*map, at, sizeof(T), &offset);
  }
  return static_cast<T>(model->Read(offset, sizeof(T)));
}

// Follows the same path as ReadRegister: look up and check under the lock, then call the model
// without it.
template <class T>
void WriteRegister(volatile T* reg, T value) {
  const auto at = reinterpret_cast<std::uintptr_t>(reg);
  Mappings& m = TheMappings();
  std::shared_ptr<Peripheral> model;
  DWORD offset = 0;
  {
    std::shared_lock g(m.lock);
    const Mapping* map = Find(m, at, sizeof(T));
    if (map == nullptr) {
      std::memcpy(const_cast<T*>(reg), &value, sizeof value);
      return;
    }
    model = Reach(*map, at, sizeof(T), &offset);
  }
  model->Write(offset, sizeof(T), value);
}

}  // namespace

bool MapWindowAt(std::uintptr_t at, AddressSpace space, DWORD address, DWORD size) {
  std::shared_ptr<Board> b = Board::Current();
  if (!b) return false;
  std::size_t index = 0;
  const PeripheralWindow* w = FindWindow(space, address, size, &index);
  if (w == nullptr) return false;
  Mappings& m = TheMappings();
  std::unique_lock g(m.lock);
  // `reserved` is 0 because the caller owns the address range, which is how UnmapWindowsIn
  // recognises these entries. `kernel_only` is false whatever the window says, so user mode can
  // reach a kernel window mapped this way.
  Mapping map{at, size, 0, w->space, address, address - w->base, false, ModelOf(m, b, index)};
  m.by_start[at] = map;
  return true;
}

void UnmapWindowsIn(std::uintptr_t at, std::size_t size) {
  Mappings& m = TheMappings();
  std::unique_lock g(m.lock);
  // Only the start counts: a window that begins below `at` and reaches into the range stays.
  // Entries with their own reservation are passed over, as MmUnmapIoSpace releases those.
  for (auto it = m.by_start.lower_bound(at); it != m.by_start.end() && it->first < at + size;) {
    if (it->second.reserved == 0) {
      it = m.by_start.erase(it);
    } else {
      ++it;
    }
  }
}

bool RegisterPeripheral(PeripheralWindow window) {
  Windows().push_back(std::move(window));
  // The result exists so that BOARD_PERIPHERAL can make the call by initialising a static
  // variable.
  return true;
}

}  // namespace board

using board::TheMappings;

void* MmMapIoSpace(PHYSICAL_ADDRESS address, DWORD size, BOOL) {
  // The range test must come first, since the cast would drop the upper bits of a larger address.
  if (address > 0xFFFFFFFFu || size == 0 || board::hooks::MappingFails(static_cast<DWORD>(address))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DWORD a = static_cast<DWORD>(address);
  std::shared_ptr<board::Board> b = board::Board::Current();
  if (!b) {
    SetLastError(ERROR_NOT_READY);
    return nullptr;
  }
  // RAM has no model, so the caller gets a direct pointer and no mapping is recorded.
  if (board::InSharedRam(a, size)) return b->SharedRam() + (a - board::kSharedRamBase);
  std::size_t index = 0;
  const board::PeripheralWindow* w = board::FindWindow(board::AddressSpace::kPhysical, a, size, &index);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& m = TheMappings();
  std::unique_lock g(m.lock);
  // Each call reserves a new range, even for an address already mapped; only the model is shared.
  std::uintptr_t start = board::AddMapping(m, *w, board::ModelOf(m, b, index), a, size);
  if (start == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return reinterpret_cast<void*>(start);
}

void MmUnmapIoSpace(void* base, DWORD) {
  auto& m = TheMappings();
  std::unique_lock g(m.lock);
  // Only the exact address that was returned matches; a pointer further into the mapping is
  // ignored.
  auto it = m.by_start.find(reinterpret_cast<std::uintptr_t>(base));
  if (it == m.by_start.end()) return;  // RAM, or nothing we mapped
  // Static kernel mappings stay for the process's life.
  for (const auto& [key, start] : m.kernel_starts) {
    // StaticKernelAddress would go on handing out this start after it was released.
    if (start == it->first) return;
  }
  ::munmap(reinterpret_cast<void*>(it->first), it->second.reserved);
  m.by_start.erase(it);
}

// Maps the whole window on first use and gives later calls addresses inside that mapping, so two
// registers 0x24 apart stay 0x24 apart. Getting the address needs no kernel mode; using it does if
// the window is kernel-only.
void* StaticKernelAddress(DWORD address) {
  std::shared_ptr<board::Board> b = board::Board::Current();
  if (!b) return nullptr;
  if (board::InSharedRam(address, 1)) return b->SharedRam() + (address - board::kSharedRamBase);
  std::size_t index = 0;
  const board::PeripheralWindow* w = board::FindWindow(board::AddressSpace::kKernel, address, 1, &index);
  if (w == nullptr) return nullptr;
  auto& m = TheMappings();
  std::unique_lock g(m.lock);
  auto key = std::make_pair(static_cast<const board::Board*>(b.get()), index);
  auto it = m.kernel_starts.find(key);
  std::uintptr_t start = 0;
  if (it != m.kernel_starts.end()) {
    start = it->second;
  } else {
    start = board::AddMapping(m, *w, board::ModelOf(m, b, index), w->base, w->size);
    if (start == 0) return nullptr;
    m.kernel_starts[key] = start;
  }
  return reinterpret_cast<void*>(start + (address - w->base));
}

// Returns the previous mode so that a caller can restore it.
BOOL SetKMode(BOOL kernel) {
  const BOOL was = board::t_kernel_mode ? 1 : 0;
  board::t_kernel_mode = kernel != 0;
  return was;
}

BYTE READ_REGISTER_UCHAR(const volatile BYTE* reg) { return board::ReadRegister(reg); }
WORD READ_REGISTER_USHORT(const volatile WORD* reg) { return board::ReadRegister(reg); }
DWORD READ_REGISTER_ULONG(const volatile DWORD* reg) { return board::ReadRegister(reg); }
void WRITE_REGISTER_UCHAR(volatile BYTE* reg, BYTE value) { board::WriteRegister(reg, value); }
void WRITE_REGISTER_USHORT(volatile WORD* reg, WORD value) { board::WriteRegister(reg, value); }
void WRITE_REGISTER_ULONG(volatile DWORD* reg, DWORD value) { board::WriteRegister(reg, value); }

void READ_REGISTER_BUFFER_UCHAR(const volatile BYTE* reg, BYTE* buffer, DWORD count) {
  if (count == 0) return;
  const auto at = reinterpret_cast<std::uintptr_t>(reg);
  auto& m = TheMappings();
  std::shared_ptr<board::Peripheral> model;
  DWORD offset = 0;
  {
    std::shared_lock g(m.lock);
    // The run is checked as one access: if it leaves the mapping, it throws before any byte is
    // read.
    const board::Mapping* map = board::Find(m, at, count);
    if (map == nullptr) {
      std::memcpy(buffer, const_cast<const BYTE*>(reg), count);
      return;
    }
    model = board::Reach(*map, at, count, &offset);
  }
  model->ReadBytes(offset, buffer, count);
}

}  // namespace ce
