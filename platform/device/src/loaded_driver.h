// One stream driver that the device manager has started, and the open object
// that a CreateFile of its device name gives.
#pragma once
#include <atomic>
#include <shared_mutex>

#include "ce/device_manager.h"
#include "ce/module.h"

namespace ce {

struct DeviceManager::Driver {
  DeviceInfo info;
  HMODULE module = nullptr;
  DriverContext device = 0;
  StreamInitFn Init = nullptr;
  StreamDeinitFn Deinit = nullptr;
  StreamOpenFn OpenFn = nullptr;
  StreamCloseFn Close = nullptr;
  StreamReadFn Read = nullptr;
  StreamWriteFn Write = nullptr;
  StreamSeekFn Seek = nullptr;
  StreamIoControlFn IOControl = nullptr;
  StreamPowerFn PowerDown = nullptr;
  StreamPowerFn PowerUp = nullptr;

  // Calls into the driver hold this shared; deactivation holds it exclusively,
  // so Deinit runs once the calls under way have returned.
  std::shared_mutex calls;
  bool active = true;  // guarded by `calls`
};

class DeviceOpen : public IoObject {
 public:
  DeviceOpen(std::shared_ptr<DeviceManager::Driver> driver, DriverContext open)
      : driver_(std::move(driver)), open_(open) {}
  ~DeviceOpen() override;
  const char* Kind() const override { return "device"; }

  BOOL Read(void* buffer, DWORD size, DWORD* read) override;
  BOOL Write(const void* buffer, DWORD size, DWORD* written) override;
  DWORD Seek(LONG distance, LONG* distance_high, DWORD method) override;
  BOOL IoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) override;

 private:
  // True, with ERROR_DEVICE_NOT_CONNECTED, once the driver has stopped (the
  // caller holds `calls`).
  bool DriverGone() const;
  std::shared_ptr<DeviceManager::Driver> driver_;
  DriverContext open_;
};

}  // namespace ce
