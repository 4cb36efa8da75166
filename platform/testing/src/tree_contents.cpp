/*
 * Lets tests look at and change the terminal's files and registry through the platform's own
 * calls. Each function opens what it needs and closes it before returning, so no handle or key
 * outlives a call. The registry functions work under HKEY_LOCAL_MACHINE, and the text and DWORD
 * setters both go through SetRegistryValue.
 */
#include "ce/testing/tree_contents.h"

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/registry.h"

namespace ce::test {

bool Exists(std::u16string_view path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

std::string ReadTreeFile(std::u16string_view path) {
  UniqueHandle h(CreateFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
  // Whatever the reason the open failed, the caller gets this text, which a failed comparison then
  // shows.
  if (!IsValidHandle(h.get())) return "(missing)";
  std::string bytes;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &got) || got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

bool WriteTreeFile(std::u16string_view path, std::string_view bytes) {
  UniqueHandle h(CreateFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS, 0));
  if (!IsValidHandle(h.get())) return false;
  DWORD written = 0;
  // A short write counts as a failure too.
  return WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written) && written == bytes.size();
}

std::optional<std::u16string> RegistryText(std::u16string_view key_path, std::u16string_view name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, &key) != ERROR_SUCCESS) return std::nullopt;
  char16_t text[512] = {};
  // The size offered leaves out the last unit, which stays zero: 511 of the 512 units can be
  // filled, so the text ends even if it was stored without a terminator.
  DWORD size = sizeof text - sizeof(char16_t), type = 0;
  const LONG r = RegQueryValueEx(key, name, &type, text, &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return std::nullopt;
  return std::u16string(text);
}

bool SetRegistryValue(std::u16string_view key_path, std::u16string_view name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, &key, nullptr) != ERROR_SUCCESS) return false;
  const bool ok = RegSetValueEx(key, name, type, data, size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool SetRegistryText(std::u16string_view key, std::u16string_view name, std::u16string_view text) {
  // A view need not end in a zero; the copy does, and the terminator is stored with the text.
  const std::u16string t(text);
  // The size is in bytes: "ab" takes (2 + 1) * 2 = 6.
  return SetRegistryValue(key, name, REG_SZ, t.c_str(), static_cast<DWORD>((t.size() + 1) * sizeof(char16_t)));
}

bool SetRegistryDword(std::u16string_view key, std::u16string_view name, DWORD value) {
  return SetRegistryValue(key, name, REG_DWORD, &value, sizeof value);
}

}  // namespace ce::test
