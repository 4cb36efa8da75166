// Mutexes and events of the kernel object table.
#include <limits>
#include <memory>
#include <vector>

#include "ce/last_error.h"
#include "ce/sync.h"
#include "kernel_object.h"

namespace ce {

using kernel::Kind;
using kernel::KernelObjectHandle;
using kernel::Lock;
using kernel::ObjectRef;
using kernel::ObjectSlot;
using kernel::ObjectTable;

namespace {

// Mutexes owned by the calling thread: released as abandoned when the thread
// ends (its process's death is found by the waiters themselves).
struct OwnedMutexes {
  struct Entry {
    ObjectTable* table;
    ObjectRef ref;
  };
  // ReleaseMutex leaves its entry here, so an entry says only that this thread has owned the mutex
  // at some time. The destructor therefore compares the slot's present owner before it changes
  // anything.
  std::vector<Entry> entries;
  ~OwnedMutexes() {
    const pid_t pid = kernel::CurrentPid();
    const pid_t tid = kernel::CurrentTid();
    for (auto& e : entries) {
      Lock lock(*e.table);
      ObjectSlot* s = e.table->Get(e.ref);
      if (s && s->owner_pid == pid && s->owner_tid == tid) {
        s->owner_pid = 0;
        s->owner_tid = 0;
        s->recursion = 0;
        s->abandoned = 1;
        e.table->Region().Broadcast();
      }
    }
  }
};

thread_local OwnedMutexes t_owned;

// Needs the table's lock. A mutex is listed once however often it is taken, and only this table's
// entries are pruned, because Get on another table would need that table's lock.
void NoteOwned(ObjectTable& table, const ObjectRef& ref) {
  auto& list = t_owned.entries;
  for (auto& e : list)
    if (e.table == &table && e.ref.slot == ref.slot && e.ref.id == ref.id) return;
  // Drop entries of objects that have gone, so the list stays short.
  std::erase_if(list, [&](const OwnedMutexes::Entry& e) { return e.table == &table && !table.Get(e.ref); });
  list.push_back({&table, ref});
}

bool IsOwner(const ObjectSlot& s) {
  return s.owner_pid == kernel::CurrentPid() && s.owner_tid == kernel::CurrentTid();
}

// A mutex whose owning thread (or process) has ended becomes free and abandoned.
void CheckOwnerAlive(ObjectSlot& s) {
  if (s.owner_pid == 0 || IsOwner(s)) return;
  // An owner that has ended cannot call ReleaseMutex, so whoever looks at the mutex next frees it
  // here. The abandoned mark stays until Take reports it.
  if (!ThreadAlive(s.owner_pid, s.owner_tid)) {
    s.owner_pid = 0;
    s.owner_tid = 0;
    s.recursion = 0;
    s.abandoned = 1;
  }
}

}  // namespace

namespace kernel {

// The shared_ptr returned keeps the handle object alive, and with it the hold on the table's
// object, while the caller works on it.
std::shared_ptr<KernelObjectHandle> KernelObjectOf(HANDLE h, Kind kind) {
  auto obj = LookupHandleAs<KernelObjectHandle>(h);
  if (!obj || obj->ObjectKind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return obj;
}

namespace {

// Opens the named object of that kind, or (with `init`) makes it when there is
// none: an unnamed object is always made.
HANDLE CreateOrOpen(Kind kind, std::u16string_view name, const ObjectInit* init) {
  // A name may fill all kMaxName units of the slot, with no terminator: 260 units pass, 261 do
  // not. An empty name can be created but not opened.
  if (name.size() > kMaxName || (!init && name.empty())) {
    SetLastError(name.empty() ? ERROR_INVALID_PARAMETER : ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  ObjectTable* table = ObjectTable::Current();
  if (!table) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ObjectRef ref;
  DWORD error = ERROR_SUCCESS;
  {
    // One lock spans the search, the making and the init, so two processes that create the same
    // name at once end up with one object, and neither sees it half set up.
    Lock lock(*table);
    ObjectSlot* s = name.empty() ? nullptr : table->Find(name, &ref);
    if (s) {
      if (s->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      // The existing object is only held once more; init is not run, so its state stays as it was.
      if (!table->AddHolder(ref)) return nullptr;
      if (init) error = ERROR_ALREADY_EXISTS;
    } else if (!init) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    } else {
      s = table->Make(kind, name, &ref);
      if (!s) return nullptr;
      if (!(*init)(*table, *s, ref)) {
        table->DropHolder(ref);
        return nullptr;
      }
    }
  }
  // The new handle object takes over the hold counted above by AddHolder or Make, and its
  // destructor drops it.
  HANDLE h = InsertHandle(std::make_shared<KernelObjectHandle>(*table, ref, kind));
  // Set last, so that the caller gets 183 for a name that existed, whatever the calls before left
  // in the last error.
  SetLastError(error);
  return h;
}

}  // namespace

HANDLE CreateKernelObject(Kind kind, std::u16string_view name, const ObjectInit& init) {
  return CreateOrOpen(kind, name, &init);
}

HANDLE OpenKernelObject(Kind kind, std::u16string_view name) { return CreateOrOpen(kind, name, nullptr); }

KernelObjectHandle::~KernelObjectHandle() {
  Lock lock(table_);
  table_.DropHolder(ref_);
}

const char* KernelObjectHandle::Kind() const {
  switch (kind_) {
    case kernel::Kind::kMutex: return "mutex";
    case kernel::Kind::kEvent: return "event";
    case kernel::Kind::kMapping: return "file mapping";
    default: return "kernel object";
  }
}

DWORD KernelObjectHandle::TryAcquire() {
  Lock lock(table_);
  // With the present pulse count passed in, no pulse looks newer than the caller, so an event can
  // be taken here only while it is signalled.
  return Take(PulseGeneration());
}

bool KernelObjectHandle::IsSignalled() {
  Lock lock(table_);
  return Ready(PulseGeneration());
}

std::uint32_t KernelObjectHandle::PulseGeneration() {
  ObjectSlot* s = table_.Get(ref_);
  return s ? s->pulse_gen : 0;
}

bool KernelObjectHandle::Ready(std::uint32_t pulse_gen) {
  ObjectSlot* s = table_.Get(ref_);
  if (!s) return false;
  if (s->kind == kernel::Kind::kMutex) {
    CheckOwnerAlive(*s);
    return s->owner_pid == 0 || IsOwner(*s);
  }
  // A waiter that noted count 4 is let through by the pulse that makes it 5, as long as pulse_left
  // is above 0. One that starts later notes 5 and is not.
  if (s->kind == kernel::Kind::kEvent) return s->signalled != 0 || (s->pulse_gen != pulse_gen && s->pulse_left > 0);
  return false;
}

DWORD KernelObjectHandle::Take(std::uint32_t pulse_gen) {
  ObjectSlot* s = table_.Get(ref_);
  if (!s) return WAIT_FAILED;
  if (!Ready(pulse_gen)) return WAIT_TIMEOUT;
  if (s->kind == kernel::Kind::kMutex) {
    // Read before the mark is cleared, so only the first to take the mutex is told that it was
    // abandoned.
    DWORD result = s->abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    s->abandoned = 0;
    if (s->owner_pid == 0) {
      s->owner_pid = CurrentPid();
      s->owner_tid = CurrentTid();
      s->recursion = 0;
      NoteOwned(table_, ref_);
    }
    // A first take goes from 0 to 1. If the owner takes it again the count is 2, and two
    // ReleaseMutex calls are needed to free it.
    ++s->recursion;
    return result;
  }
  if (s->signalled) {
    if (!s->manual_reset) s->signalled = 0;
  } else {
    // Ready has just found pulse_left above 0 on this path, so the count cannot wrap.
    --s->pulse_left;
  }
  return WAIT_OBJECT_0;
}

}  // namespace kernel

HANDLE CreateMutex(BOOL initial_owner, std::u16string_view name) {
  return kernel::CreateKernelObject(Kind::kMutex, name, [&](ObjectTable& table, ObjectSlot& s, const ObjectRef& ref) {
    // Applies to a newly made mutex only: when the name exists, initial_owner has no effect and
    // the caller must wait to own it.
    if (initial_owner) {
      s.owner_pid = kernel::CurrentPid();
      s.owner_tid = kernel::CurrentTid();
      s.recursion = 1;
      NoteOwned(table, ref);
    }
    return true;
  });
}

HANDLE OpenMutex(std::u16string_view name) { return kernel::OpenKernelObject(Kind::kMutex, name); }

BOOL ReleaseMutex(HANDLE h) {
  auto obj = kernel::KernelObjectOf(h, Kind::kMutex);
  if (!obj) return 0;
  Lock lock(obj->Table());
  ObjectSlot* s = obj->Table().Get(obj->Ref());
  if (!s || !IsOwner(*s)) {
    SetLastError(ERROR_NOT_OWNER);
    return 0;
  }
  if (--s->recursion == 0) {
    s->owner_pid = 0;
    s->owner_tid = 0;
    obj->Table().Region().Broadcast();
  }
  return 1;
}

HANDLE CreateEvent(BOOL manual_reset, BOOL initial_state, std::u16string_view name) {
  return kernel::CreateKernelObject(Kind::kEvent, name, [&](ObjectTable&, ObjectSlot& s, const ObjectRef&) {
    s.manual_reset = manual_reset ? 1 : 0;
    s.signalled = initial_state ? 1 : 0;
    return true;
  });
}

HANDLE OpenEvent(std::u16string_view name) { return kernel::OpenKernelObject(Kind::kEvent, name); }

namespace {

template <class Change>
BOOL ChangeEvent(HANDLE h, Change change) {
  auto obj = kernel::KernelObjectOf(h, Kind::kEvent);
  if (!obj) return 0;
  Lock lock(obj->Table());
  ObjectSlot* s = obj->Table().Get(obj->Ref());
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  change(*s);
  // Sent for a reset as well; woken waiters check their objects again and go back to sleep if
  // nothing can be taken.
  obj->Table().Region().Broadcast();
  return 1;
}

}  // namespace

BOOL SetEvent(HANDLE h) {
  return ChangeEvent(h, [](ObjectSlot& s) { s.signalled = 1; });
}

BOOL ResetEvent(HANDLE h) {
  return ChangeEvent(h, [](ObjectSlot& s) { s.signalled = 0; });
}

// Releases the threads waiting now (all of them, or one for an auto-reset
// event) and leaves the event reset.
BOOL PulseEvent(HANDLE h) {
  return ChangeEvent(h, [](ObjectSlot& s) {
    // Clearing signalled shuts out later waiters, while the advanced pulse_gen admits those that
    // noted an older count: one for an auto-reset event, in effect all for a manual-reset one.
    s.signalled = 0;
    ++s.pulse_gen;
    s.pulse_left = s.manual_reset ? std::numeric_limits<std::uint32_t>::max() : 1;
  });
}

// The end of a thread changes no slot in the table, yet its waiters sleep on a table's condition,
// so LocalThread::Finish calls this to wake them.
void NotifyWaiters() { ObjectTable::BroadcastAll(); }

}  // namespace ce
