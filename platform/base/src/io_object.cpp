/*
 * Carries file-style calls on a handle to the object behind it, and opens devices by name.
 * ReadFile, WriteFile, SetFilePointer and DeviceIoControl resolve the handle through IoFor and
 * pass the call on; IoObject's own versions refuse with ERROR_INVALID_FUNCTION. OpenDevice picks
 * an opener that RegisterDeviceProvider stored earlier, by the name's first three letters or else
 * the fallback.
 */
#include "ce/io_object.h"

#include <map>
#include <mutex>
#include <string>

#include "ce/last_error.h"

namespace ce {

BOOL IoObject::Read(void*, DWORD, DWORD* read) {
  if (read) *read = 0;
  SetLastError(ERROR_INVALID_FUNCTION);
  return 0;
}

BOOL IoObject::Write(const void*, DWORD, DWORD* written) {
  if (written) *written = 0;
  SetLastError(ERROR_INVALID_FUNCTION);
  return 0;
}

DWORD IoObject::Seek(LONG, LONG*, DWORD) {
  SetLastError(ERROR_INVALID_FUNCTION);
  return INVALID_SET_FILE_POINTER;
}

BOOL IoObject::IoControl(DWORD, void*, DWORD, void*, DWORD, DWORD* returned) {
  if (returned) *returned = 0;
  SetLastError(ERROR_INVALID_FUNCTION);
  return 0;
}

namespace {

struct Providers {
  std::mutex lock;
  std::map<std::u16string, DeviceOpener> by_prefix;
  DeviceOpener fallback;
};

Providers& TheProviders() {
  static auto* p = new Providers;
  return *p;
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

std::u16string_view StripSlash(std::u16string_view name) {
  if (!name.empty() && name.front() == u'\\') name.remove_prefix(1);
  return name;
}

}  // namespace

bool IsDeviceName(std::u16string_view name) {
  name = StripSlash(name);
  // Three letters, a digit and a colon: "COM1:" and "\com1:" pass, while "COM10:" has six
  // characters and fails.
  if (name.size() != 5 || name[4] != u':' || name[3] < u'0' || name[3] > u'9') return false;
  for (int i = 0; i < 3; ++i) {
    char16_t c = Upper(name[i]);
    if (c < u'A' || c > u'Z') return false;
  }
  return true;
}

void RegisterDeviceProvider(std::u16string_view prefix, DeviceOpener opener) {
  auto& p = TheProviders();
  std::lock_guard g(p.lock);
  // An empty prefix sets the opener for device names whose letters have no entry of their own.
  if (prefix.empty()) {
    p.fallback = std::move(opener);
    return;
  }
  std::u16string key;
  for (char16_t c : prefix) key += Upper(c);
  // A later registration for the same prefix replaces the earlier one. OpenDevice looks up exactly
  // three upper-case characters, so a key of another length is not found.
  p.by_prefix[key] = std::move(opener);
}

std::shared_ptr<IoObject> OpenDevice(std::u16string_view name, DWORD access, DWORD share) {
  name = StripSlash(name);
  if (!IsDeviceName(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The opener is copied out under the lock and called after it is released, so it may itself
  // register a provider or open another device.
  DeviceOpener opener;
  {
    auto& p = TheProviders();
    std::lock_guard g(p.lock);
    std::u16string key;
    for (int i = 0; i < 3; ++i) key += Upper(name[i]);
    auto it = p.by_prefix.find(key);
    opener = (it != p.by_prefix.end()) ? it->second : p.fallback;
  }
  if (!opener) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Openers get the name in upper case without the leading backslash: "\com1:" arrives as "COM1:".
  std::u16string upper;
  for (char16_t c : name) upper += Upper(c);
  return opener(upper, access, share);
}

namespace {
std::shared_ptr<IoObject> IoFor(HANDLE h) {
  auto obj = LookupHandleAs<IoObject>(h);
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}
}  // namespace

BOOL ReadFile(HANDLE h, void* buffer, DWORD size, DWORD* read) {
  auto obj = IoFor(h);
  if (!obj) {
    // The count is cleared on this path too, so a caller that reads it after a failure does not
    // see an old value.
    if (read) *read = 0;
    return 0;
  }
  return obj->Read(buffer, size, read);
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD size, DWORD* written) {
  auto obj = IoFor(h);
  if (!obj) {
    if (written) *written = 0;
    return 0;
  }
  return obj->Write(buffer, size, written);
}

DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distance_high, DWORD method) {
  auto obj = IoFor(h);
  if (!obj) return INVALID_SET_FILE_POINTER;
  return obj->Seek(distance, distance_high, method);
}

BOOL DeviceIoControl(HANDLE h, DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) {
  auto obj = IoFor(h);
  if (!obj) {
    if (returned) *returned = 0;
    return 0;
  }
  return obj->IoControl(code, in, in_size, out, out_size, returned);
}

}  // namespace ce
