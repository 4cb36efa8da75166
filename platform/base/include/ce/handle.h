// Handles: a process's table of the objects it has opened (files, devices,
// kernel objects, searches, threads, processes). Every service puts its open
// objects here and finds them again by handle; CloseHandle drops the entry, and
// the object goes when the last user lets go of it.
#pragma once
#include <cstdint>
#include <memory>

#include "ce/types.h"

namespace ce {

struct HandleTag;
using HANDLE = HandleTag*;

inline HANDLE InvalidHandle() { return reinterpret_cast<HANDLE>(~std::uintptr_t{0}); }
inline bool IsValidHandle(HANDLE h) { return h != nullptr && h != InvalidHandle(); }

class Waitable;

// Base of everything a handle can stand for.
class HandleObject {
 public:
  virtual ~HandleObject() = default;
  // A short name of the kind ("file", "device", "mutex", ...), for diagnostics.
  virtual const char* Kind() const = 0;
  // The object's waitable side, when it can be waited on.
  virtual Waitable* AsWaitable() { return nullptr; }
  // Called when a handle to the object is closed (before the table lets go).
  virtual void OnHandleClosed() {}
};

// Puts an object in the table and returns its new handle.
HANDLE InsertHandle(std::shared_ptr<HandleObject> object);

// The object behind a handle, or null (last error 6) when the handle is not open.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Closes a handle; FALSE with last error 6 when it is not open.
BOOL CloseHandle(HANDLE handle);

// Number of open handles of this process (tests use it to find leaks).
std::size_t OpenHandleCount();

// Closes one handle when it goes out of scope.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return IsValidHandle(h_); }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (IsValidHandle(h_)) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace ce
