// The stream entry points: indices 1..15 of the driver's device and open
// slots stand for its devices and open handles (index 0 is never used). The
// table is locked, so that the device manager may call the entry points from
// several threads at once.
#include "stream_entries.h"

#include <array>
#include <memory>
#include <mutex>

#include "open_context.h"
#include "qvr_device.h"

namespace qvr {

namespace {

// Init and Open answer 0 for failure, so slot 0 cannot stand for anything and 15 slots remain.
constexpr std::size_t kSlots = 16;

struct DriverSlots {
  bool older_build = false;
  std::mutex lock;
  std::array<std::shared_ptr<StreamDevice>, kSlots> devices;
  std::array<std::shared_ptr<OpenContext>, kSlots> opens;
  // True while a device is starting: its slot is still empty then, but must not be given to
  // another caller.
  std::array<bool, kSlots> device_reserved{};
};

// The lock lives inside the table and cannot guard this pointer, so the table has to be made
// before the first entry call and freed after the last one has returned.
DriverSlots* g_slots = nullptr;

bool Valid(ce::DriverContext index) { return index >= 1 && index < kSlots; }

// The returned copy shares ownership, so the device outlives a concurrent QVR_Deinit for as long
// as the caller holds it.
std::shared_ptr<StreamDevice> DeviceAt(ce::DriverContext index) {
  if (g_slots == nullptr || !Valid(index)) return nullptr;
  std::lock_guard g(g_slots->lock);
  return g_slots->devices[index];
}

std::shared_ptr<OpenContext> OpenAt(ce::DriverContext index) {
  if (g_slots == nullptr || !Valid(index)) return nullptr;
  std::lock_guard g(g_slots->lock);
  return g_slots->opens[index];
}

// Takes a device and its open contexts out of the table (the lock is held).
std::shared_ptr<StreamDevice> TakeDevice(DriverSlots& s, std::size_t index) {
  // The move empties the slot, so later lookups find nothing. Contexts of this device then leave
  // both its own list and the table. RemoveOpen takes the device's list lock while the table lock
  // is held; code holding the list lock must therefore not ask for the table lock.
  std::shared_ptr<StreamDevice> d = std::move(s.devices[index]);
  s.device_reserved[index] = false;
  for (auto& o : s.opens) {
    if (o && o->Device() == d.get()) {
      d->RemoveOpen(o.get());
      o.reset();
    }
  }
  return d;
}

}  // namespace

bool MakeDriverSlots(bool older_build) {
  g_slots = new (std::nothrow) DriverSlots;
  if (g_slots) g_slots->older_build = older_build;
  return g_slots != nullptr;
}

void FreeDriverSlots() {
  if (g_slots == nullptr) return;
  // Devices are collected here under the lock and shut down after it is released. The guard's
  // scope must also end before the table is deleted, because the mutex is part of it.
  std::array<std::shared_ptr<StreamDevice>, kSlots> left;
  {
    std::lock_guard g(g_slots->lock);
    for (std::size_t i = 1; i < kSlots; ++i) {
      if (g_slots->devices[i]) left[i] = TakeDevice(*g_slots, i);
    }
  }
  // A device still there has threads that use it: they end before it goes.
  for (auto& d : left) {
    if (d) d->Deinit();
  }
  delete g_slots;
  g_slots = nullptr;
}

ce::DriverContext QVR_Init(const char16_t* registry_path, const void* bus_context) {
  if (g_slots == nullptr) return 0;
  std::size_t index = 0;
  {
    std::lock_guard g(g_slots->lock);
    // The first free slot ends the search: with 1 in use and 2 reserved, the index is 3.
    for (std::size_t i = 1; i < kSlots && index == 0; ++i) {
      if (!g_slots->devices[i] && !g_slots->device_reserved[i]) index = i;
    }
    if (index == 0) return 0;
    // Init runs below without the table lock, so the reservation keeps a parallel QVR_Init out of
    // this slot.
    g_slots->device_reserved[index] = true;
  }
  auto device = std::make_shared<QvrDevice>(g_slots->older_build);
  // The path comes first because the device's registry reads need it; if it is refused, Init is
  // not called.
  const bool ok = device->SetPath(registry_path) && device->Init(registry_path, bus_context) != 0;
  std::lock_guard g(g_slots->lock);
  // The reservation ends whether or not the start succeeded. On success the device goes in under
  // the same lock, so the slot never looks free in between.
  g_slots->device_reserved[index] = false;
  if (!ok) return 0;
  g_slots->devices[index] = std::move(device);
  return index;
}

ce::BOOL QVR_Deinit(ce::DriverContext index) {
  // This call also covers the missing table and the bad index. The slot is looked at again under
  // the lock, so of two simultaneous calls only one takes the device and shuts it down.
  if (!DeviceAt(index)) return 0;
  std::shared_ptr<StreamDevice> d;
  {
    std::lock_guard g(g_slots->lock);
    if (!g_slots->devices[index]) return 0;
    d = TakeDevice(*g_slots, index);
  }
  d->Deinit();
  return 1;
}

ce::DriverContext QVR_Open(ce::DriverContext index, ce::DWORD access, ce::DWORD share) {
  std::shared_ptr<StreamDevice> d = DeviceAt(index);
  if (!d) return 0;
  auto open = std::make_shared<QvrOpen>(d.get());
  if (!open->Open(access, share)) return 0;
  std::lock_guard g(g_slots->lock);
  // Comparing with the device found earlier also catches a new device that has since taken the
  // same slot.
  if (g_slots->devices[index] != d) return 0;  // deinitialised meanwhile
  for (std::size_t i = 1; i < kSlots; ++i) {
    if (!g_slots->opens[i]) {
      // The device's list gets its copy first, since the move into the table leaves this pointer
      // empty.
      d->AddOpen(open);
      g_slots->opens[i] = std::move(open);
      return i;
    }
  }
  return 0;
}

ce::BOOL QVR_Close(ce::DriverContext index) {
  std::shared_ptr<OpenContext> open;
  if (g_slots == nullptr || !Valid(index)) return 0;
  {
    std::lock_guard g(g_slots->lock);
    // Taking the context out under the lock makes a second close of the same index find nothing
    // and answer 0.
    open = std::move(g_slots->opens[index]);
  }
  if (!open) return 0;
  if (open->Device()) open->Device()->RemoveOpen(open.get());
  open->Close();
  return 1;
}

ce::DWORD QVR_Read(ce::DriverContext index, void* buffer, ce::DWORD size) {
  auto open = OpenAt(index);
  // An index without a handle gives 0, while the base context's own refusal is 0xFFFFFFFF; writing
  // and seeking follow the same pattern.
  return open ? open->Read(buffer, size) : 0;
}

ce::DWORD QVR_Write(ce::DriverContext index, const void* buffer, ce::DWORD size) {
  auto open = OpenAt(index);
  return open ? open->Write(buffer, size) : 0;
}

ce::DWORD QVR_Seek(ce::DriverContext index, ce::LONG distance, ce::DWORD method) {
  auto open = OpenAt(index);
  return open ? open->Seek(distance, method) : 0;
}

ce::BOOL QVR_IOControl(ce::DriverContext index, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out,
                       ce::DWORD out_size, ce::DWORD* returned) {
  if (g_slots == nullptr || !Valid(index)) return 0;
  std::shared_ptr<OpenContext> open;
  std::shared_ptr<StreamDevice> device;  // stays while the call runs
  {
    std::lock_guard g(g_slots->lock);
    open = g_slots->opens[index];
    // The context knows its device by a plain pointer only, so the owning pointer is looked up in
    // the table and held during the call. Addresses are compared without touching the device; if
    // it has left the table, nothing matches and the answer is 0.
    for (const auto& d : g_slots->devices) {
      if (open && d && d.get() == open->Device()) device = d;
    }
  }
  if (!open || !device) return 0;
  return open->IOControl(code, in, in_size, out, out_size, returned);
}

void QVR_PowerDown(ce::DriverContext index) {
  // A bad index is passed over silently, as there is no return value to report it.
  if (auto d = DeviceAt(index)) d->PowerDown(0);
}

void QVR_PowerUp(ce::DriverContext index) {
  if (auto d = DeviceAt(index)) d->PowerUp(0);
}

}  // namespace qvr
