// Init step: the display driver. Its registry key with the backlight
// settings and the sensor level (ce/display_driver.h), and the entry of its
// stand-in among the built-in drivers (device DSP1:, which holds
// BackLightChangeEvent while the terminal runs).
#include <string>

#include "ce/device_manager.h"
#include "ce/display_driver.h"
#include "ce/registry.h"
#include "command.h"

namespace {

bool SetIfMissing(ce::HKEY key, const char16_t* name, ce::DWORD type, const void* data, ce::DWORD size) {
  ce::DWORD found = 0, found_size = 0;
  if (ce::RegQueryValueEx(key, name, &found, nullptr, &found_size) == ce::ERROR_SUCCESS) return true;
  return ce::RegSetValueEx(key, name, type, data, size) == ce::ERROR_SUCCESS;
}

bool AddStandInEntry() {
  const std::u16string path = std::u16string(ce::kBuiltInDriversKey) + u"\\Display";
  ce::HKEY key = nullptr;
  if (ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, ce::KEY_ALL_ACCESS, &key, nullptr) != ce::ERROR_SUCCESS) return false;
  static constexpr char16_t kDll[] = u"display.dll";
  static constexpr char16_t kPrefix[] = u"DSP";
  const ce::DWORD index = 1, order = 3;
  const bool ok = SetIfMissing(key, u"Dll", ce::REG_SZ, kDll, sizeof kDll) &&
                  SetIfMissing(key, u"Prefix", ce::REG_SZ, kPrefix, sizeof kPrefix) &&
                  SetIfMissing(key, u"Index", ce::REG_DWORD, &index, sizeof index) &&
                  SetIfMissing(key, u"Order", ce::REG_DWORD, &order, sizeof order);
  ce::RegCloseKey(key);
  return ok;
}

bool AddDisplayDriver(const termsim::InitContext&) {
  if (ce::AddDisplayDriverKey() && AddStandInEntry()) return true;
  termsim::Complain("cannot write the display driver's keys in the registry");
  return false;
}

}  // namespace

TERMSIM_INIT_STEP(26, "display driver", AddDisplayDriver);
