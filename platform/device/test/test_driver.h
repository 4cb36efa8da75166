// The test driver cetestdrv (prefix TST): what the device service's tests ask
// of it. Every instance of the library shares one journal of the entry points
// it saw.
#pragma once
#include <string>

#include "ce/device_manager.h"
#include "ce/registry.h"
#include "ce/types.h"

namespace ce::test {

// Out: the journal, one line each ("init <key>", "open", "close",
// "powerdown <key>", "powerup <key>", "deinit <key>").
inline constexpr DWORD TST_CODE_JOURNAL = 0x100;
// Both buffers: every output byte becomes its input byte plus 1 (bytes past
// the input's end: 0x5A), every input byte is inverted; `returned` = the
// output size.
inline constexpr DWORD TST_CODE_TRANSFORM = 0x101;
// Out: u32, the opens of this device not yet closed.
inline constexpr DWORD TST_CODE_OPENS = 0x102;

// Writes HKLM\Drivers\BuiltIn\<key> for a driver (a value left at -1 or
// empty is not written).
struct DriverEntry {
  std::u16string key;
  std::u16string dll = u"cetestdrv.dll";
  std::u16string prefix = u"TST";
  long index = -1;
  long order = -1;
  long fail_init = -1;
};

inline bool AddDriverEntry(const DriverEntry& e) {
  HKEY k = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, std::u16string(kBuiltInDriversKey) + u"\\" + e.key, KEY_ALL_ACCESS, &k,
                     nullptr) != 0) {
    return false;
  }
  auto text = [&](const char16_t* name, const std::u16string& v) {
    if (!v.empty()) RegSetValueEx(k, name, REG_SZ, v.c_str(), static_cast<DWORD>((v.size() + 1) * 2));
  };
  auto number = [&](const char16_t* name, long v) {
    const DWORD d = static_cast<DWORD>(v);
    if (v >= 0) RegSetValueEx(k, name, REG_DWORD, &d, sizeof d);
  };
  text(u"Dll", e.dll);
  text(u"Prefix", e.prefix);
  number(u"Index", e.index);
  number(u"Order", e.order);
  number(u"FailInit", e.fail_init);
  RegCloseKey(k);
  return true;
}

}  // namespace ce::test
