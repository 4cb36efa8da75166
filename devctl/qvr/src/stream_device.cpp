/*
 * Ties a device to its registry key and its open handles. The path must be set first, because the
 * DWORD reads and writes refuse an empty one; each of them opens and closes the key itself, so no
 * key handle outlives a call. The interrupt settings are such reads with a fallback value. The
 * list of contexts has its own lock and shares ownership of what it holds.
 */
#include "stream_device.h"

#include <algorithm>

#include "ce/registry.h"

namespace qvr {

namespace {
constexpr std::size_t kPathLimit = 250;
constexpr ce::DWORD kDefaultPriority = 145;
}  // namespace

ce::BOOL StreamDevice::SetPath(const char16_t* path) {
  if (path == nullptr) return 0;
  std::u16string p(path);
  // 249 characters still pass; a refused path leaves the earlier one in place.
  if (p.size() >= kPathLimit) return 0;
  path_ = std::move(p);
  return 1;
}

ce::BOOL StreamDevice::ReadDword(std::u16string_view name, ce::DWORD* out) const {
  if (path_.empty()) return 0;
  ce::HKEY k = nullptr;
  ce::DWORD value = 0, size = sizeof value, type = 0;
  bool ok = ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, path_, 0, &k) == 0;
  if (ok) {
    // The size goes in as the room available and comes back as the bytes stored, so a 2-byte value
    // is refused.
    ok = ce::RegQueryValueEx(k, name, &type, &value, &size) == 0 && size == sizeof value;
    ce::RegCloseKey(k);
  }
  *out = ok ? value : 0;
  return ok ? 1 : 0;
}

ce::BOOL StreamDevice::WriteDword(std::u16string_view name, ce::DWORD value) const {
  if (path_.empty()) return 0;
  ce::HKEY k = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, path_, 0, &k) != 0) return 0;
  const bool ok = ce::RegSetValueEx(k, name, ce::REG_DWORD, &value, sizeof value) == 0;
  ce::RegCloseKey(k);
  return ok ? 1 : 0;
}

ce::DWORD StreamDevice::InterruptPriority() const {
  ce::DWORD v = 0;
  // The default replaces a failed read only; a stored 0 is returned as 0.
  return ReadDword(u"Priority256", &v) ? v : kDefaultPriority;
}

ce::DWORD StreamDevice::InterruptNumber() const {
  ce::DWORD v = 0;
  return ReadDword(u"Sysintr", &v) ? v : 0;
}

void StreamDevice::AddOpen(const std::shared_ptr<OpenContext>& open) {
  std::lock_guard g(opens_lock_);
  opens_.push_back(open);
}

void StreamDevice::RemoveOpen(const OpenContext* open) {
  std::lock_guard g(opens_lock_);
  auto it = std::find_if(opens_.begin(), opens_.end(), [&](const auto& o) { return o.get() == open; });
  if (it != opens_.end()) opens_.erase(it);
}

std::size_t StreamDevice::OpenCount() const {
  std::lock_guard g(opens_lock_);
  return opens_.size();
}

}  // namespace qvr
