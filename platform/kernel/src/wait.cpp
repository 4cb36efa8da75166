// Waits on one or several objects: kernel objects of the terminal's table and
// any other Waitable (threads, processes). A waiter sleeps on the table's
// condition, which every change of an object broadcasts, for at most the
// clock's wait slice at a time, and measures its time-out on the clock.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "ce/clock.h"
#include "ce/last_error.h"
#include "ce/sync.h"
#include "kernel_object.h"

namespace ce {

namespace {

struct Entry {
  std::shared_ptr<HandleObject> object;  // keeps the object while the wait runs
  Waitable* waitable = nullptr;
  kernel::KernelObjectHandle* kernel = nullptr;
  std::uint32_t pulse_gen = 0;

  bool Ready() { return kernel ? kernel->Ready(pulse_gen) : waitable->IsSignalled(); }
  DWORD Take() { return kernel ? kernel->Take(pulse_gen) : waitable->TryAcquire(); }
  bool SameObject(const Entry& o) const {
    if (kernel && o.kernel) return kernel->Ref().slot == o.kernel->Ref().slot && kernel->Ref().id == o.kernel->Ref().id;
    return waitable == o.waitable;
  }
};

// One look at the objects (the table locked): the wait's result, or nullopt
// when it must go on waiting.
std::optional<DWORD> Check(std::vector<Entry>& entries, bool wait_all) {
  if (!wait_all) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      DWORD r = entries[i].Take();
      if (r == WAIT_FAILED) return WAIT_FAILED;
      if (r != WAIT_TIMEOUT) return r + static_cast<DWORD>(i);
    }
    return std::nullopt;
  }
  for (auto& e : entries)
    if (!e.Ready()) return std::nullopt;
  std::optional<DWORD> abandoned;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    DWORD r = entries[i].Take();
    if (r == WAIT_FAILED) return WAIT_FAILED;
    if (r == WAIT_ABANDONED && !abandoned) abandoned = WAIT_ABANDONED + static_cast<DWORD>(i);
  }
  return abandoned ? *abandoned : WAIT_OBJECT_0;
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<Entry> entries(count);
  kernel::ObjectTable* table = nullptr;
  for (DWORD i = 0; i < count; ++i) {
    Entry& e = entries[i];
    e.object = LookupHandle(handles[i]);
    e.waitable = e.object ? e.object->AsWaitable() : nullptr;
    if (!e.waitable) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    e.kernel = dynamic_cast<kernel::KernelObjectHandle*>(e.object.get());
    if (e.kernel) {
      if (table && table != &e.kernel->Table()) {  // objects of two terminals
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
      table = &e.kernel->Table();
    }
    if (wait_all)
      for (DWORD j = 0; j < i; ++j)
        if (entries[j].SameObject(e)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
  }
  if (!table) table = kernel::ObjectTable::Current();
  if (!table) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  }

  Clock& clock = TheClock();
  const std::uint64_t start = clock.NowMs();
  kernel::Lock lock(*table);
  for (auto& e : entries)
    if (e.kernel) e.pulse_gen = e.kernel->PulseGeneration();
  for (;;) {
    if (auto result = Check(entries, wait_all)) {
      if (*result == WAIT_FAILED) SetLastError(ERROR_INVALID_HANDLE);
      return *result;
    }
    std::chrono::milliseconds slice = clock.WaitSlice();
    if (timeout_ms != INFINITE) {
      const std::uint64_t elapsed = clock.NowMs() - start;
      if (elapsed >= timeout_ms) return WAIT_TIMEOUT;
      slice = std::min<std::chrono::milliseconds>(slice, std::chrono::milliseconds(timeout_ms - elapsed));
    }
    lock.Wait(slice);
  }
}

DWORD WaitForSingleObject(HANDLE h, DWORD timeout_ms) { return WaitForMultipleObjects(1, &h, 0, timeout_ms); }

}  // namespace ce
