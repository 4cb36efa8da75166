/*
 * Builds a table of registry keys with their values and passes it to AddMissingRegistryValues
 * under HKEY_LOCAL_MACHINE. Six keys describe driver libraries through the Dll, Prefix, Index and
 * Order values that DeviceManager reads; the buz key also carries numbers for its own driver. The
 * last key lies outside the built-in drivers' key and names no library.
 */
#include "ce/default_drivers.h"

#include <string>
#include <vector>

#include "ce/device_manager.h"
#include "ce/registry_defaults.h"

namespace ce {

namespace {

RegistryValueDefault Text(const char16_t* name, const char16_t* text) { return TextDefault(name, text); }
RegistryValueDefault Number(const char16_t* name, DWORD n) { return NumberDefault(name, n); }

// The Order values, not the position here, decide the load sequence: kbdmouse (1), buz and led
// (both 2, so by key name), qvr (10), QMS (20), ScanEngine (30).
std::vector<RegistryKeyDefaults> Defaults() {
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
      {builtin + u"qvr",
       {Text(u"Dll", u"qvr.dll"), Text(u"Prefix", u"QVR"), Number(u"Index", 1), Number(u"Order", 10)}},
      {builtin + u"ScanEngine",
       {Text(u"Dll", u"ScanEngine.dll"), Text(u"Prefix", u"SCN"), Number(u"Index", 1), Number(u"Order", 30)}},
      {builtin + u"QMS",
       {Text(u"Dll", u"QmsDrv.dll"), Text(u"Prefix", u"QMS"), Number(u"Index", 1), Number(u"Order", 20)}},
      {u"Drivers\\PCMCIA\\WakeOnRing", {Number(u"WakeOnRingEnable", 0)}},
  };
}

}  // namespace

bool AddDefaultDriverEntries() { return AddMissingRegistryValues(HKEY_LOCAL_MACHINE, Defaults()); }

}  // namespace ce
