// Kernel objects shared by a terminal's processes: mutexes, events and file
// mappings, named or not, and waits on them (and on threads and processes).
// Named objects are created by whoever comes first and opened by the rest
// (the creating call of a second process succeeds with last error 183). They
// live in the terminal's run/ folder, owner-only, and go when the last handle
// to them is closed (or its process has died).
#pragma once
#include <cstddef>
#include <string_view>

#include "ce/clock.h"
#include "ce/handle.h"
#include "ce/types.h"

namespace ce {

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Something a handle can stand for that WaitFor* can wait on. Services with
// waitable objects of their own (threads, processes) implement it.
class Waitable {
 public:
  virtual ~Waitable() = default;
  // Tries to take the object for the calling thread (a mutex is owned, an
  // auto-reset event is cleared). Returns WAIT_OBJECT_0, WAIT_ABANDONED, or
  // WAIT_TIMEOUT when it is not signalled now.
  virtual DWORD TryAcquire() = 0;
  // Whether TryAcquire would succeed now, without taking the object (waits
  // for all objects at once ask first). Objects that taking does not change
  // (an ended thread or process) can leave the default.
  virtual bool IsSignalled() { return TryAcquire() != WAIT_TIMEOUT; }
};

// Mutex: owned by a thread, recursive for its owner; a wait succeeds with
// WAIT_ABANDONED when the owner ended (or its process died) without releasing.
HANDLE CreateMutex(BOOL initial_owner, std::u16string_view name);  // empty name: unnamed
HANDLE OpenMutex(std::u16string_view name);                          // null with 2 when missing
BOOL ReleaseMutex(HANDLE h);  // FALSE with 288 when the caller does not own it

// Event: manual- or auto-reset.
HANDLE CreateEvent(BOOL manual_reset, BOOL initial_state, std::u16string_view name);
HANDLE OpenEvent(std::u16string_view name);
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);
BOOL PulseEvent(HANDLE h);

// File mapping backed by memory (no file): `size` bytes, zero when new. A
// second creator of a named mapping gets the existing one (183) whatever size
// it asks; MapViewOfFile gives the whole of it.
HANDLE CreateFileMapping(DWORD size, std::u16string_view name);
HANDLE OpenFileMapping(std::u16string_view name);
void* MapViewOfFile(HANDLE mapping);
BOOL UnmapViewOfFile(void* view);
// Size of a mapping's memory (what its creator asked for).
std::size_t FileMappingSize(HANDLE mapping);
// Whether a mapping's memory belongs to the calling user and no one else can
// open it (a shared block found under a known name is checked before use).
BOOL FileMappingIsPrivate(HANDLE mapping);

DWORD WaitForSingleObject(HANDLE h, DWORD timeout_ms);
// WAIT_OBJECT_0 + i for the first signalled object (all of them with wait_all),
// WAIT_ABANDONED + i for an abandoned mutex, WAIT_TIMEOUT, or WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);

// Wakes every waiter of the terminal so that it looks at its objects again
// (services whose Waitable objects change state call it).
void NotifyWaiters();

}  // namespace ce
