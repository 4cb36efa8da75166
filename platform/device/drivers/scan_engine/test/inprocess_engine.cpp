/*
 * The constructor resolves the driver's entry points, makes one device and registers a provider
 * for the SCN prefix. Opening `SCN1:` then yields a DriverHandle that passes control calls on to
 * the driver.
 */
#include "inprocess_engine.h"

#include <dlfcn.h>

#include <memory>

#include "ce/io_object.h"
#include "ce/last_error.h"

namespace ce::scan {

namespace {

struct Entries {
  StreamInitFn init = nullptr;
  StreamDeinitFn deinit = nullptr;
  StreamOpenFn open = nullptr;
  StreamCloseFn close = nullptr;
  StreamIoControlFn io_control = nullptr;
};
// Shared by the whole process: the constructor fills it, and the handles and the provider call
// through it.
Entries g_entries;

class DriverHandle : public IoObject {
 public:
  explicit DriverHandle(DriverContext open) : open_(open) {}
  // Dropping the last reference to a handle closes the driver's open, which also switches off the
  // lights and aimer it left on.
  ~DriverHandle() override { g_entries.close(open_); }
  const char* Kind() const override { return "device"; }
  BOOL IoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) override {
    return g_entries.io_control(open_, code, static_cast<BYTE*>(in), in_size, static_cast<BYTE*>(out), out_size,
                                returned);
  }

 private:
  DriverContext open_;
};

}  // namespace

InProcessScanEngine::InProcessScanEngine() {
  library_ = ::dlopen(ORVIK_SCAN_ENGINE_LIB, RTLD_LAZY | RTLD_LOCAL);
  if (!library_) return;
  g_entries.init = reinterpret_cast<StreamInitFn>(::dlsym(library_, "SCN_Init"));
  g_entries.deinit = reinterpret_cast<StreamDeinitFn>(::dlsym(library_, "SCN_Deinit"));
  g_entries.open = reinterpret_cast<StreamOpenFn>(::dlsym(library_, "SCN_Open"));
  g_entries.close = reinterpret_cast<StreamCloseFn>(::dlsym(library_, "SCN_Close"));
  g_entries.io_control = reinterpret_cast<StreamIoControlFn>(::dlsym(library_, "SCN_IOControl"));
  // device_ is still 0 here, so Running() reports false and no provider is registered.
  if (!g_entries.init || !g_entries.deinit || !g_entries.open || !g_entries.close || !g_entries.io_control) return;
  device_ = g_entries.init(u"Drivers\\Active\\ScanEngine", nullptr);
  if (!device_) return;
  // A copy, so that the provider does not depend on this object's members.
  const DriverContext device = device_;
  RegisterDeviceProvider(u"SCN", [device](std::u16string_view name, DWORD access, DWORD share)
                                     -> std::shared_ptr<IoObject> {
    if (name != u"SCN1:") {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    const DriverContext open = g_entries.open(device, access, share);
    if (!open) {
      SetLastError(ERROR_GEN_FAILURE);
      return nullptr;
    }
    return std::make_shared<DriverHandle>(open);
  });
}

InProcessScanEngine::~InProcessScanEngine() {
  // The provider is withdrawn before the device is deleted, so that a later open cannot reach a
  // dead device.
  RegisterDeviceProvider(u"SCN", nullptr);
  if (device_) g_entries.deinit(device_);
  // The library stays loaded: handles may still be closing elsewhere.
}

}  // namespace ce::scan
