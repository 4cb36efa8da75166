/*
 * Loads driver libraries named in the registry, keeps them in load order and routes opens and I/O
 * to their entry points. ActivateDevice turns one registry key into a Driver, Open finds it by
 * device name and wraps the driver's context in a DeviceOpen, and DeactivateDevice unloads it
 * again. Two locks share the work: the manager's lock guards the list, while each driver's `calls`
 * lock is held shared during I/O and exclusively during Deinit. Thus a library is freed only after
 * the I/O calls running in it have returned.
 */
#include "ce/device_manager.h"

#include <algorithm>
#include <mutex>

#include "ce/last_error.h"
#include "device_client.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "loaded_driver.h"

namespace ce {

// The lock covers the list alone and is released before a driver is called, so a driver may use
// the manager from its own entry points.
struct DeviceManager::State {
  mutable std::mutex lock;
  std::vector<std::shared_ptr<Driver>> drivers;  // in load order
};

namespace {

std::u16string DeviceKey(std::u16string_view key) {
  return std::u16string(kBuiltInDriversKey) + u"\\" + std::u16string(key);
}

// Device names compare in this form, so \qms1: and QMS1: both find QMS1:. One leading backslash is
// dropped, no more.
std::u16string NormalName(std::u16string_view name) {
  if (!name.empty() && name.front() == u'\\') name.remove_prefix(1);
  return AsciiUpper(name);
}

// A REG_SZ value, or nullopt.
std::optional<std::u16string> ReadString(HKEY key, std::u16string_view name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueEx(key, name, &type, nullptr, &size) != 0 || type != REG_SZ) return std::nullopt;
  // Sizes are in bytes, text in 16-bit units, with one unit to spare. For QMS stored with its
  // terminator, 8 bytes give a buffer of 5 units; 8 bytes come back, so 4 units remain and the
  // trailing null is stripped below.
  std::u16string text(size / 2 + 1, u'\0');
  DWORD got = static_cast<DWORD>(text.size() * 2);
  if (RegQueryValueEx(key, name, &type, text.data(), &got) != 0) return std::nullopt;
  text.resize(got / 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// A value of another type or length counts as absent, so the caller's default applies.
std::optional<DWORD> ReadNumber(HKEY key, std::u16string_view name) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueEx(key, name, &type, &value, &size) != 0 || type != REG_DWORD || size != sizeof value) {
    return std::nullopt;
  }
  return value;
}

struct Entry {
  std::u16string key;  // name under Drivers\BuiltIn
  DWORD order = 0;
};

// The order of a driver without an Order value: it sorts behind those with smaller numbers, and
// Devices() shows it with this number.
constexpr DWORD kUnorderedLast = 0xFFFFFFFF;

// The manager that serves this process's device names, if one does.
std::mutex g_serving_lock;
// Not owned, and guarded by g_serving_lock. The destructor compares it with itself, so a manager
// that another has since replaced leaves the newer one's registration alone.
const DeviceManager* g_serving = nullptr;

std::string Narrow(std::u16string_view s) { return Utf16ToUtf8(s); }

}  // namespace

DeviceManager::DeviceManager(Log log) : log_(std::move(log)), state_(std::make_unique<State>()) {}

// The device names go back to the host client first, so that new opens stop arriving here; then
// the drivers are unloaded, the last loaded first.
DeviceManager::~DeviceManager() {
  {
    std::lock_guard g(g_serving_lock);
    if (g_serving == this) {
      g_serving = nullptr;
      ServeDevicesThroughHost();
    }
  }
  for (;;) {
    std::u16string last;
    {
      std::lock_guard g(state_->lock);
      if (state_->drivers.empty()) break;
      // The name is copied out because DeactivateDevice takes the same non-recursive lock.
      last = state_->drivers.back()->info.name;
    }
    DeactivateDevice(last);
  }
}

void DeviceManager::Report(const std::string& line) const {
  if (log_) log_(line);
}

// Collects and sorts the keys before starting any driver. One that fails is reported and left out
// of the returned count, and the rest still start.
int DeviceManager::LoadBuiltInDrivers() {
  HKEY root = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kBuiltInDriversKey, KEY_READ, &root) != 0) {
    Report("no drivers: HKLM\\Drivers\\BuiltIn is missing");
    return 0;
  }
  std::vector<Entry> entries;
  for (DWORD i = 0;; ++i) {
    char16_t name[256];
    DWORD chars = 256;
    LONG rc = RegEnumKeyEx(root, i, name, &chars);
    if (rc != 0) break;
    Entry e;
    e.key.assign(name, chars);
    HKEY k = nullptr;
    if (RegOpenKeyEx(root, e.key, KEY_READ, &k) != 0) continue;
    // Either value is enough to try the key, so that a half-filled one is reported by
    // ActivateDevice; a key with neither is passed over silently.
    bool is_driver = ReadString(k, u"Dll").has_value() || ReadString(k, u"Prefix").has_value();
    e.order = ReadNumber(k, u"Order").value_or(kUnorderedLast);
    RegCloseKey(k);
    if (is_driver) entries.push_back(std::move(e));
  }
  RegCloseKey(root);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.order != b.order) return a.order < b.order;
    return AsciiUpper(a.key) < AsciiUpper(b.key);
  });
  int started = 0;
  for (const Entry& e : entries) started += ActivateDevice(e.key) ? 1 : 0;
  return started;
}

BOOL DeviceManager::ActivateDevice(std::u16string_view key_name) {
  const std::u16string key_path = DeviceKey(key_name);
  const std::string where = "HKLM\\" + Narrow(key_path);
  // The error is set after the report, so that logging cannot overwrite it.
  auto refuse = [&](const std::string& why, DWORD error) {
    Report(where + ": " + why);
    SetLastError(error);
    return 0;
  };
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path, KEY_READ, &k) != 0) {
    return refuse("no such key", ERROR_FILE_NOT_FOUND);
  }
  auto dll = ReadString(k, u"Dll");
  auto prefix = ReadString(k, u"Prefix");
  auto index = ReadNumber(k, u"Index");
  auto order = ReadNumber(k, u"Order");
  RegCloseKey(k);
  if (!dll || dll->empty()) return refuse("no Dll value (a REG_SZ naming the driver library)", ERROR_INVALID_DATA);
  if (!prefix || prefix->size() != 3 ||
      !std::all_of(prefix->begin(), prefix->end(), [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
      })) {
    return refuse("the Prefix value must be three letters", ERROR_INVALID_DATA);
  }
  // A missing Index means 1. The limit of 9 keeps it to the single digit that the device name has
  // room for.
  const DWORD idx = index.value_or(1);
  if (idx > 9) return refuse("the Index value must be 0 to 9", ERROR_INVALID_DATA);

  auto d = std::make_shared<Driver>();
  // Prefix qms with Index 1 gives the device QMS1:, although the exports are then sought as
  // qms_Init and so on.
  d->info.name = AsciiUpper(*prefix) + static_cast<char16_t>(u'0' + idx) + u":";
  d->info.key = key_path;
  d->info.dll = *dll;
  d->info.order = order.value_or(kUnorderedLast);
  const std::string name = Narrow(d->info.name);
  // Checked before loading, so that a duplicate does not attach the library or run its Init.
  if (Find(d->info.name)) return refuse(name + " runs already", ERROR_ALREADY_EXISTS);

  // The library is loaded without the manager's lock: its attach may open
  // other devices.
  d->module = LoadLibrary(*dll);
  if (!d->module) {
    DWORD err = GetLastError();
    return refuse(name + " the library " + Narrow(*dll) +
                      (err == ERROR_MOD_NOT_FOUND ? " was not found" : " refused to load"),
                  err);
  }
  // The entry points are the prefix as the registry writes it, '_' and the name.
  const std::string p = Narrow(*prefix);
  auto entry = [&](const char* e) { return GetProcAddress(d->module, p + "_" + e); };
  d->Init = reinterpret_cast<StreamInitFn>(entry("Init"));
  d->Deinit = reinterpret_cast<StreamDeinitFn>(entry("Deinit"));
  d->OpenFn = reinterpret_cast<StreamOpenFn>(entry("Open"));
  d->Close = reinterpret_cast<StreamCloseFn>(entry("Close"));
  d->Read = reinterpret_cast<StreamReadFn>(entry("Read"));
  d->Write = reinterpret_cast<StreamWriteFn>(entry("Write"));
  d->Seek = reinterpret_cast<StreamSeekFn>(entry("Seek"));
  d->IOControl = reinterpret_cast<StreamIoControlFn>(entry("IOControl"));
  d->PowerDown = reinterpret_cast<StreamPowerFn>(entry("PowerDown"));
  d->PowerUp = reinterpret_cast<StreamPowerFn>(entry("PowerUp"));
  // Init alone is required. The other pointers may be null and are tested before each use.
  if (!d->Init) {
    FreeLibrary(d->module);
    return refuse(name + " " + Narrow(*dll) + " has no " + p + "_Init", ERROR_PROC_NOT_FOUND);
  }
  // The driver gets its key path without HKLM. It is listed only after Init succeeds, so Open
  // cannot find it half started, and no lock is held in case Init opens other devices.
  d->device = d->Init(key_path.c_str(), nullptr);
  if (d->device == 0) {
    FreeLibrary(d->module);
    return refuse(name + " " + p + "_Init failed", ERROR_GEN_FAILURE);
  }
  {
    std::lock_guard g(state_->lock);
    state_->drivers.push_back(d);
  }
  Report(name + " started (" + Narrow(*dll) + ")");
  return 1;
}

// Removes the driver from the list first, so that no new open finds it, then shuts it down. It
// must not be called from inside one of the same driver's I/O calls, since it would wait for that
// call to finish.
BOOL DeviceManager::DeactivateDevice(std::u16string_view device_name) {
  std::shared_ptr<Driver> d;
  {
    std::lock_guard g(state_->lock);
    const std::u16string want = NormalName(device_name);
    auto it = std::find_if(state_->drivers.begin(), state_->drivers.end(),
                           [&](const auto& x) { return x->info.name == want; });
    if (it == state_->drivers.end()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    d = *it;
    state_->drivers.erase(it);
  }
  {
    // Waits for running calls to end. Opens that outlive this still hold the Driver object, see
    // `active` false and no longer enter the library.
    std::unique_lock calls(d->calls);
    d->active = false;
    if (d->Deinit) d->Deinit(d->device);
  }
  FreeLibrary(d->module);
  d->module = nullptr;
  Report(Narrow(d->info.name) + " stopped");
  return 1;
}

std::vector<DeviceInfo> DeviceManager::Devices() const {
  std::lock_guard g(state_->lock);
  std::vector<DeviceInfo> out;
  for (const auto& d : state_->drivers) out.push_back(d->info);
  return out;
}

// The result stays valid after the lock is released but may be deactivated meanwhile, so a caller
// must test `active` under `calls` before using the entry points.
std::shared_ptr<DeviceManager::Driver> DeviceManager::Find(std::u16string_view device_name) const {
  const std::u16string want = NormalName(device_name);
  std::lock_guard g(state_->lock);
  for (const auto& d : state_->drivers) {
    if (d->info.name == want) return d;
  }
  return nullptr;
}

std::shared_ptr<IoObject> DeviceManager::Open(std::u16string_view device_name, DWORD access, DWORD share) {
  std::shared_ptr<Driver> d = Find(device_name);
  if (!d) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::shared_lock calls(d->calls);
  if (!d->active) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (!d->OpenFn) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  // Cleared so that a refusal without an error code can be told apart and reported as
  // ERROR_GEN_FAILURE, not as a stale error or success.
  SetLastError(ERROR_SUCCESS);
  DriverContext open = d->OpenFn(d->device, access, share);
  if (open == 0) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  return std::make_shared<DeviceOpen>(std::move(d), open);
}

// Works on a copy of the list, so drivers run without the manager's lock; one deactivated
// meanwhile is skipped. The order is the reverse of loading, and PowerUp goes forward again.
void DeviceManager::PowerDown() {
  std::vector<std::shared_ptr<Driver>> drivers;
  {
    std::lock_guard g(state_->lock);
    drivers = state_->drivers;
  }
  for (auto it = drivers.rbegin(); it != drivers.rend(); ++it) {
    std::shared_lock calls((*it)->calls);
    if ((*it)->active && (*it)->PowerDown) (*it)->PowerDown((*it)->device);
  }
}

void DeviceManager::PowerUp() {
  std::vector<std::shared_ptr<Driver>> drivers;
  {
    std::lock_guard g(state_->lock);
    drivers = state_->drivers;
  }
  for (auto& d : drivers) {
    std::shared_lock calls(d->calls);
    if (d->active && d->PowerUp) d->PowerUp(d->device);
  }
}

// The provider captures this manager by raw pointer, which is why the destructor must replace it.
// The lock keeps g_serving and the registration in step.
void DeviceManager::ServeDevices() {
  std::lock_guard g(g_serving_lock);
  g_serving = this;
  RegisterDeviceProvider(u"", [this](std::u16string_view name, DWORD access, DWORD share) {
    return Open(name, access, share);
  });
}

// ---- an open device ----

DeviceOpen::~DeviceOpen() {
  // After deactivation the open context is dropped without a Close, because the library that made
  // it may be unloaded.
  std::shared_lock calls(driver_->calls);
  if (driver_->active && driver_->Close) driver_->Close(open_);
}

// The caller must hold `calls`; otherwise the driver could be unloaded between this test and the
// call that follows.
bool DeviceOpen::DriverGone() const {
  if (driver_->active) return false;
  SetLastError(ERROR_DEVICE_NOT_CONNECTED);
  return true;
}

BOOL DeviceOpen::Read(void* buffer, DWORD size, DWORD* read) {
  if (read) *read = 0;
  std::shared_lock calls(driver_->calls);
  if (DriverGone()) return 0;
  if (!driver_->Read) return IoObject::Read(buffer, size, read);
  DWORD n = driver_->Read(open_, buffer, size);
  // The failure mark leaves the count at 0 and the last error as the driver set it. A result of 0
  // bytes is a success.
  if (n == 0xFFFFFFFF) return 0;
  if (read) *read = n;
  return 1;
}

BOOL DeviceOpen::Write(const void* buffer, DWORD size, DWORD* written) {
  if (written) *written = 0;
  std::shared_lock calls(driver_->calls);
  if (DriverGone()) return 0;
  if (!driver_->Write) return IoObject::Write(buffer, size, written);
  DWORD n = driver_->Write(open_, buffer, size);
  if (n == 0xFFFFFFFF) return 0;
  if (written) *written = n;
  return 1;
}

DWORD DeviceOpen::Seek(LONG distance, LONG* distance_high, DWORD method) {
  std::shared_lock calls(driver_->calls);
  if (DriverGone()) return INVALID_SET_FILE_POINTER;
  if (!driver_->Seek) return IoObject::Seek(distance, distance_high, method);
  // The driver's entry takes only a 32-bit distance, so the high half is not passed on and comes
  // back as 0.
  if (distance_high) *distance_high = 0;
  return driver_->Seek(open_, distance, method);
}

BOOL DeviceOpen::IoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) {
  if (returned) *returned = 0;
  std::shared_lock calls(driver_->calls);
  if (DriverGone()) return 0;
  if (!driver_->IOControl) return IoObject::IoControl(code, in, in_size, out, out_size, returned);
  // The driver's result and its returned count go back unchanged; the count was zeroed above in
  // case the driver does not write it.
  return driver_->IOControl(open_, code, static_cast<BYTE*>(in), in_size, static_cast<BYTE*>(out), out_size,
                            returned);
}

}  // namespace ce
