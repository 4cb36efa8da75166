#include "ce/default_drivers.h"

#include <string>
#include <vector>

#include "ce/device_manager.h"
#include "ce/registry.h"

namespace ce {

namespace {

struct Value {
  const char16_t* name;
  DWORD type;
  std::u16string text;  // REG_SZ
  DWORD number = 0;     // REG_DWORD
};

Value Text(const char16_t* name, const char16_t* text) { return {name, REG_SZ, text, 0}; }
Value Number(const char16_t* name, DWORD n) { return {name, REG_DWORD, u"", n}; }

struct KeyDefaults {
  std::u16string key;
  std::vector<Value> values;
};

std::vector<KeyDefaults> Defaults() {
  const std::u16string builtin = std::u16string(kBuiltInDriversKey) + u"\\";
  return {
      {builtin + u"kbdmouse",
       {Text(u"Dll", u"kbdmouse.dll"), Text(u"Prefix", u"KBD"), Number(u"Index", 1), Number(u"Order", 1)}},
      {builtin + u"buz",
       {Text(u"Dll", u"buzzer.dll"), Text(u"Prefix", u"BUZ"), Number(u"Index", 1), Number(u"Order", 2),
        Number(u"OemTapFreq", 2000), Number(u"OemTapTime", 20), Number(u"OemClickFreq", 3000),
        Number(u"OemClickTime", 10), Number(u"OemAlarmFreq", 1000), Number(u"OemAlarmTime", 500),
        Number(u"OemWarningFreq", 1500), Number(u"OemWarningTime", 300), Number(u"OemScanendFreq", 2700),
        Number(u"OemScanendTime", 100), Number(u"OemUserdefFreq", 2000), Number(u"OemUserdefTime", 100)}},
      {builtin + u"led", {Text(u"Dll", u"led.dll"), Text(u"Prefix", u"LED"), Number(u"Index", 1), Number(u"Order", 2)}},
      {builtin + u"QMS",
       {Text(u"Dll", u"QmsDrv.dll"), Text(u"Prefix", u"QMS"), Number(u"Index", 1), Number(u"Order", 20)}},
      {u"Drivers\\PCMCIA\\WakeOnRing", {Number(u"WakeOnRingEnable", 0)}},
  };
}

}  // namespace

bool AddDefaultDriverEntries() {
  for (const KeyDefaults& d : Defaults()) {
    HKEY k = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, d.key, KEY_ALL_ACCESS, &k, nullptr) != 0) return false;
    bool ok = true;
    for (const Value& v : d.values) {
      DWORD type = 0, size = 0;
      if (RegQueryValueEx(k, v.name, &type, nullptr, &size) == 0) continue;  // kept as it is
      LONG rc = v.type == REG_SZ
                    ? RegSetValueEx(k, v.name, REG_SZ, v.text.c_str(), static_cast<DWORD>((v.text.size() + 1) * 2))
                    : RegSetValueEx(k, v.name, REG_DWORD, &v.number, sizeof v.number);
      ok = ok && rc == 0;
    }
    RegCloseKey(k);
    if (!ok) return false;
  }
  return true;
}

}  // namespace ce
