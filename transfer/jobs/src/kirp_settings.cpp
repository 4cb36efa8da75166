/*
 * Maps an index to a registry key and value name and reads that value afresh on each call, with
 * nothing cached. The two typed readers go through ReadSetting and fold a failed read, a wrong
 * type or excess length into an empty optional, so that callers can keep their defaults. Text is
 * read in two steps, size first, then content.
 */
#include "kirp/kirp_settings.h"

#include <vector>

#include "ce/registry.h"
#include "ce/text.h"

namespace kirp {

namespace {

struct Place {
  const char16_t* key;
  std::u16string value;
};

Place PlaceOf(int index) {
  // Letters are 65 to 90, clear of the numbered settings 0 to 11, so one int serves both.
  if (index >= 'A' && index <= 'Z') return {kDriveSettingsKey, std::u16string(1, static_cast<char16_t>(index))};
  switch (index) {
    case kSettingBaud: return {kSettingsKey, u"BAUD"};
    case kSettingDisp: return {kSettingsKey, u"DISP"};
    case kSettingConnectWait: return {kSettingsKey, u"CONWAIT"};
    case kSettingReceiveWait: return {kSettingsKey, u"RECVWAIT"};
    case kSettingDisconnectWait: return {kSettingsKey, u"DISCONWAIT"};
    case kSettingPort: return {kSettingsKey, u"PORT"};
    case kSettingAddress: return {kSettingsKey, u"ADDR"};
    default: return {kSettingsKey, u"DEVNM"};
  }
}

std::size_t TextLimit(int index) {
  if (index >= 'A' && index <= 'Z') return 19;
  return index == kSettingAddress ? 15 : 9;
}

}  // namespace

ce::LONG ReadSetting(int index, ce::DWORD* type, void* buffer, ce::DWORD* size) {
  const Place place = PlaceOf(index);
  ce::HKEY key = nullptr;
  const ce::LONG opened = ce::RegOpenKeyEx(HKEY_CURRENT_USER, place.key, ce::KEY_READ, &key);
  if (opened != ce::ERROR_SUCCESS) return opened;
  const ce::LONG result = ce::RegQueryValueEx(key, place.value, type, buffer, size);
  ce::RegCloseKey(key);
  return result;
}

std::optional<std::uint32_t> ReadNumberSetting(int index) {
  ce::DWORD type = 0, value = 0, size = sizeof value;
  if (ReadSetting(index, &type, &value, &size) != ce::ERROR_SUCCESS || type != ce::REG_DWORD ||
      size != sizeof value)
    return std::nullopt;
  return value;
}

std::optional<std::string> ReadTextSetting(int index) {
  ce::DWORD type = 0, size = 0;
  if (ReadSetting(index, &type, nullptr, &size) != ce::ERROR_SUCCESS || type != ce::REG_SZ) return std::nullopt;
  // One unit more than stored leaves room when the value is empty or has an odd byte count: 7
  // bytes give 3 + 1 units, 8 bytes.
  std::vector<char16_t> text(size / sizeof(char16_t) + 1, u'\0');
  ce::DWORD room = static_cast<ce::DWORD>(text.size() * sizeof(char16_t));
  if (ReadSetting(index, &type, text.data(), &room) != ce::ERROR_SUCCESS || type != ce::REG_SZ) return std::nullopt;
  std::u16string_view value(text.data(), room / sizeof(char16_t));
  // A stored string may or may not end in a null; without one, find returns npos and substr keeps
  // the whole text.
  value = value.substr(0, value.find(u'\0'));
  auto bytes = ce::Utf16ToCp932(value);
  if (!bytes || bytes->size() > TextLimit(index)) return std::nullopt;
  return bytes;
}

}  // namespace kirp
