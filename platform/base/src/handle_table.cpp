/*
 * Keeps the process's open handles in one table under one mutex, each value mapped to a shared
 * reference to its object. InsertHandle adds a reference, LookupHandle hands out another and
 * CloseHandle takes the table's away, so an object in use outlives its handle.
 */
#include <mutex>
#include <unordered_map>

#include "ce/handle.h"
#include "ce/last_error.h"

namespace ce {

namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<HandleObject>> entries;
  std::uintptr_t next = 0x100;
};

HandleTable& Table() {
  static auto* table = new HandleTable;  // lives to the process's end
  return *table;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<HandleObject> object) {
  auto& t = Table();
  std::lock_guard g(t.lock);
  std::uintptr_t value;
  // Values run 0x100, 0x104 and so on, and start again at 0x100 on reaching 0x7FFFFFF0; after that
  // the loop steps over values still open.
  do {
    value = t.next;
    t.next += 4;
    if (t.next >= 0x7FFFFFF0) t.next = 0x100;
  } while (t.entries.count(value) != 0);
  t.entries.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle) {
  auto& t = Table();
  std::lock_guard g(t.lock);
  auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.entries.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<HandleObject> object;
  {
    auto& t = Table();
    std::lock_guard g(t.lock);
    auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.entries.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    object = std::move(it->second);
    t.entries.erase(it);
  }
  // Called with the lock released: the mutex is not recursive, so a hook that used the table under
  // it would deadlock.
  object->OnHandleClosed();
  return 1;  // the object itself goes with the last reference, outside the lock
}

std::size_t OpenHandleCount() {
  auto& t = Table();
  std::lock_guard g(t.lock);
  return t.entries.size();
}

}  // namespace ce
