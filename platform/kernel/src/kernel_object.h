// A handle to an object of the kernel object table, and the mutex and event
// rules that waits apply to it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "ce/handle.h"
#include "ce/sync.h"
#include "object_table.h"

namespace ce::kernel {

class KernelObjectHandle : public HandleObject, public Waitable {
 public:
  // Takes over one hold that the caller has already counted for this process.
  KernelObjectHandle(ObjectTable& table, ObjectRef ref, kernel::Kind kind) : table_(table), ref_(ref), kind_(kind) {}
  ~KernelObjectHandle() override;

  const char* Kind() const override;
  Waitable* AsWaitable() override { return kind_ == Kind::kMapping ? nullptr : this; }
  DWORD TryAcquire() override;
  bool IsSignalled() override;

  ObjectTable& Table() const { return table_; }
  const ObjectRef& Ref() const { return ref_; }
  kernel::Kind ObjectKind() const { return kind_; }

  // With the table locked: the pulse count an event has now (a waiter notes
  // it when it starts, and a later pulse releases it).
  std::uint32_t PulseGeneration();
  // With the table locked: whether a waiter that started at `pulse_gen` could
  // take the object now, and taking it (WAIT_OBJECT_0, WAIT_ABANDONED or
  // WAIT_TIMEOUT; WAIT_FAILED when the object is gone).
  bool Ready(std::uint32_t pulse_gen);
  DWORD Take(std::uint32_t pulse_gen);

 private:
  ObjectTable& table_;
  ObjectRef ref_;
  kernel::Kind kind_;
};

// Sets up a new object's state (with the table locked); false undoes the making.
using ObjectInit = std::function<bool(ObjectTable&, ObjectSlot&, const ObjectRef&)>;

// Creates a named or unnamed object, or opens the named one that exists (last
// error 183; 6 when it is of another kind).
HANDLE CreateKernelObject(Kind kind, std::u16string_view name, const ObjectInit& init);
// Opens a named object: null with 2 when there is none, 6 when of another kind.
HANDLE OpenKernelObject(Kind kind, std::u16string_view name);
// The object behind a handle, when it is of `kind` (else null with 6).
std::shared_ptr<KernelObjectHandle> KernelObjectOf(HANDLE h, Kind kind);

}  // namespace ce::kernel
