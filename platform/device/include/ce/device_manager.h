// The device manager: loads the stream drivers listed under
// HKLM\Drivers\BuiltIn\<key> (values Dll, Prefix, Index, Order), starts each
// with <PREFIX>_Init, and serves its device name ("QMS1:") to CreateFile.
// Every call on an open device runs on the caller's thread, many at once, and
// may block. In a running terminal the manager lives in the device host
// process (one per terminal), which programs reach through the device client;
// unit tests host it in their own process.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ce/io_object.h"
#include "ce/stream_driver.h"
#include "ce/types.h"

namespace ce {

inline constexpr char16_t kBuiltInDriversKey[] = u"Drivers\\BuiltIn";

struct DeviceInfo {
  std::u16string name;  // "QMS1:"
  std::u16string key;   // "Drivers\BuiltIn\QMS"
  std::u16string dll;   // "QmsDrv.dll"
  DWORD order = 0;
};

class DeviceManager {
 public:
  using Log = std::function<void(const std::string& line)>;

  explicit DeviceManager(Log log = {});
  // Unloads every driver still loaded, the last loaded first.
  ~DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  // Loads every driver under HKLM\Drivers\BuiltIn by ascending Order (then key
  // name). An entry that is wrong or whose driver does not start is reported
  // through the log and skipped. Returns the number of devices started.
  int LoadBuiltInDrivers();
  // Loads the driver of HKLM\Drivers\BuiltIn\<key>. FALSE with the reason in
  // the log (and the last error set) when it does not start.
  BOOL ActivateDevice(std::u16string_view key);
  // Calls the driver's Deinit and unloads it; calls on handles still open to
  // it then fail with ERROR_DEVICE_NOT_CONNECTED.
  BOOL DeactivateDevice(std::u16string_view device_name);

  std::vector<DeviceInfo> Devices() const;

  // Opens a device by name ("QMS1:", case-insensitive, optional leading '\').
  // Null with the last error set: ERROR_FILE_NOT_FOUND when no such device
  // runs, else what the driver's Open left.
  std::shared_ptr<IoObject> Open(std::u16string_view device_name, DWORD access, DWORD share);

  // On the way into a suspend: every driver's PowerDown, the last loaded
  // first. On resume: every PowerUp, in load order.
  void PowerDown();
  void PowerUp();

  // Makes this manager the provider of every device name that no other
  // provider serves, for this process (the device host, unit tests), until it
  // goes: then the device client serves them again.
  void ServeDevices();

  struct Driver;

 private:
  void Report(const std::string& line) const;
  std::shared_ptr<Driver> Find(std::u16string_view device_name) const;

  Log log_;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ce
