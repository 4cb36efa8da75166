/*
 * Holds the switches by which tests make the board's models misbehave, in one process-wide Hooks
 * object. Tests write it through the setters in ce::board, and the models ask the functions in the
 * inner hooks namespace at the point where a failure could occur. The mutex guards the fault list,
 * the failing mappings and the two callbacks, while the on/off switches are atomics used without
 * it. ClearTestHooks leaves the reset handler in place, so that one has to be removed with
 * SetResetHandler(nullptr).
 */
#include "test_hooks.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace ce::board {

namespace {

struct Fault {
  AddressSpace space;
  DWORD address;
  DWORD size;
  int count;
};

struct Hooks {
  std::mutex lock;
  std::vector<Fault> faults;
  std::set<DWORD> failing_maps;
  std::function<void()> reset;
  std::function<void(DWORD, int)> card_observer;
  std::atomic<bool> counter_unstable{false};
  std::atomic<bool> flash_hangs{false};
  std::atomic<bool> speed_fails{false};
  std::atomic<bool> display_escapes_fail{false};
};

Hooks& TheHooks() {
  // Allocated on first use and not deleted, so code running during static destruction can still
  // reach it.
  static auto* h = new Hooks;
  return *h;
}

}  // namespace

void InjectAccessFault(AddressSpace space, DWORD address, DWORD size, int count) {
  std::lock_guard g(TheHooks().lock);
  TheHooks().faults.push_back({space, address, size, count});
}

void FailMapping(DWORD physical_address, bool fail) {
  std::lock_guard g(TheHooks().lock);
  if (fail) {
    TheHooks().failing_maps.insert(physical_address);
  } else {
    TheHooks().failing_maps.erase(physical_address);
  }
}

void MakeCounterUnstable(bool unstable) { TheHooks().counter_unstable = unstable; }
void MakeFlashHang(bool hang) { TheHooks().flash_hangs = hang; }
void FailSpeedChanges(bool fail) { TheHooks().speed_fails = fail; }
void FailDisplayEscapes(bool fail) { TheHooks().display_escapes_fail = fail; }

void SetResetHandler(std::function<void()> handler) {
  std::lock_guard g(TheHooks().lock);
  TheHooks().reset = std::move(handler);
}

void SetCardSlotObserver(std::function<void(DWORD, int)> observer) {
  std::lock_guard g(TheHooks().lock);
  TheHooks().card_observer = std::move(observer);
}

void ClearTestHooks() {
  Hooks& h = TheHooks();
  {
    std::lock_guard g(h.lock);
    h.faults.clear();
    h.failing_maps.clear();
    h.card_observer = nullptr;
  }
  h.counter_unstable = false;
  h.flash_hangs = false;
  h.speed_fails = false;
  h.display_escapes_fail = false;
}

namespace hooks {

bool TakeAccessFault(AddressSpace space, DWORD address, DWORD size) {
  Hooks& h = TheHooks();
  std::lock_guard g(h.lock);
  for (auto it = h.faults.begin(); it != h.faults.end(); ++it) {
    // The ends are computed in 64 bits so that a range touching the top of the address space does
    // not wrap: 0xFFFFFFFC with size 4 ends at 0x100000000.
    const std::uint64_t a = address, b = std::uint64_t{address} + size;
    const std::uint64_t fa = it->address, fb = std::uint64_t{it->address} + it->size;
    if (it->space != space || b <= fa || fb <= a) continue;
    // Erasing invalidates the iterator, so the loop must be left at once. With overlapping faults
    // the oldest is spent first.
    if (--it->count <= 0) h.faults.erase(it);
    return true;
  }
  return false;
}

bool MappingFails(DWORD physical_address) {
  std::lock_guard g(TheHooks().lock);
  return TheHooks().failing_maps.count(physical_address) != 0;
}

bool CounterUnstable() { return TheHooks().counter_unstable; }
bool FlashHangs() { return TheHooks().flash_hangs; }
bool SpeedChangesFail() { return TheHooks().speed_fails; }
bool DisplayEscapesFail() { return TheHooks().display_escapes_fail; }

void ControllerResets() {
  // The handler is copied under the lock and called after its release, so it may itself set or
  // clear hooks without deadlock.
  std::function<void()> reset;
  {
    std::lock_guard g(TheHooks().lock);
    reset = TheHooks().reset;
  }
  if (reset) reset();
}

void CardSlotCalled(DWORD slot, int request) {
  std::function<void(DWORD, int)> observer;
  {
    std::lock_guard g(TheHooks().lock);
    observer = TheHooks().card_observer;
  }
  if (observer) observer(slot, request);
}

}  // namespace hooks

}  // namespace ce::board
