// Identity, display rotation and backup-life codes: the terminal's two
// identity codes from the flash information block, the display turned by 180
// degrees through the display driver, and the backup battery's thresholds in
// the RAM the platform shares with its drivers.
#include <cstring>

#include "ce/battery.h"
#include "ce/clock.h"
#include "ce/display_driver.h"
#include "ce/file.h"
#include "ce/gdi.h"
#include "ce/register_access.h"
#include "ce/sync.h"
#include "ce/text.h"
#include "flash_block.h"
#include "platform_shared_area.h"
#include "qms_codes.h"
#include "qms_driver.h"
#include "qms_records.h"
#include "registry_dword.h"

namespace qmsdrv {

namespace {

constexpr ce::DWORD kUserIdWord = 8;
constexpr ce::DWORD kDeviceIdWord = 22;
constexpr ce::DWORD kDeviceIdWords = 8;

// ---- identity ----

void DeviceIdentity(QmsDriver& d, ce::BYTE* out) {
  ce::WORD words[kDeviceIdWords] = {};
  ReadFlashBlock(d, kDeviceIdWord, kDeviceIdWords, words);  // a failed read leaves zeros
  char text[32] = {};
  for (ce::DWORD i = 0; i < kDeviceIdWords; ++i) {
    text[2 * i] = static_cast<char>(words[i] >> 8);
    text[2 * i + 1] = static_cast<char>(words[i] & 0xFF);
  }
  const std::u16string wide = ce::Cp932ToUtf16(std::string_view(text, sizeof text), ce::Cp932Mode::kReplace).value_or(u"");
  const std::size_t text_len = strnlen(text, sizeof text);
  std::memcpy(out, text, std::min(text_len + 1, sizeof text));
  std::u16string w = wide.substr(0, 32);
  const std::size_t wide_len = std::min<std::size_t>(w.find(u'\0') == std::u16string::npos ? w.size() : w.find(u'\0'), 31);
  w.resize(wide_len);
  std::memcpy(out + offsetof(QmsDeviceIdRecord, wide_text), w.c_str(), (wide_len + 1) * sizeof(char16_t));
}

// ---- display rotation ----

// The escape goes on a device context of the display: the screen's serves.
ce::DWORD RotationEscape(ce::DWORD operation, ce::DWORD angle) {
  const ce::DWORD in[2] = {operation, angle};
  ce::DWORD turned = 0;
  ce::HDC dc = ce::GetDC(nullptr);
  ce::ExtEscape(dc, ce::DISPLAY_ESCAPE_ROTATE, sizeof in, reinterpret_cast<const char*>(in), sizeof turned,
                reinterpret_cast<char*>(&turned));
  if (dc) ce::ReleaseDC(nullptr, dc);
  return turned;
}

// ---- backup life ----

// One threshold set: millivolts of battery voltage per temperature class
// (entry 0 is copied with the others and never chosen), for the two
// comparisons the platform makes (A and B).
constexpr int kTemperatureClasses = 6;
struct ThresholdSet {
  ce::DWORD a[kTemperatureClasses];
  ce::DWORD b[kTemperatureClasses];
};
constexpr ThresholdSet kLongLife{{3730, 3730, 3730, 3730, 3730, 3730}, {3680, 3680, 3680, 3680, 3680, 3680}};
constexpr ThresholdSet kStandard{{3700, 3700, 3700, 3700, 3700, 3700}, {3670, 3670, 3670, 3670, 3670, 3670}};
constexpr ce::BYTE kLockHeld = 10;
constexpr ce::DWORD kLockPollMs = 200;
constexpr ce::DWORD kBackupLifeBuild = 4139;

bool BackupLifeAvailable() {
  return ce::GetFileAttributes(u"\\Windows\\cellgard.dll") != ce::INVALID_FILE_ATTRIBUTES &&
         ReadDword(HKEY_LOCAL_MACHINE, u"Platform", u"Build", 0) >= kBackupLifeBuild;
}

// Temperature class 1..5 of a battery temperature, compared unsigned.
int TemperatureClass(ce::LONG temperature) {
  const auto t = static_cast<ce::DWORD>(temperature);
  if (t < 10) return 1;
  if (t < 20) return 2;
  if (t < 30) return 3;
  if (t < 40) return 4;
  return 5;
}

volatile ce::BYTE* SharedArea() { return static_cast<volatile ce::BYTE*>(ce::StaticKernelAddress(shared_area::kAddress)); }

bool SetIs(volatile ce::BYTE* area, ce::DWORD offset, const ce::DWORD (&values)[kTemperatureClasses]) {
  for (int i = 0; i < kTemperatureClasses; ++i) {
    if (shared_area::ReadWord(area, offset + 4 * i) != values[i]) return false;
  }
  return true;
}

ce::DWORD BackupLifeSetting() {
  volatile ce::BYTE* area = SharedArea();
  if (!BackupLifeAvailable() || area == nullptr) return QMS_BACKUP_LIFE_ABSENT;
  return SetIs(area, shared_area::kBackupSetA, kStandard.a) && SetIs(area, shared_area::kBackupSetB, kStandard.b)
             ? QMS_BACKUP_LIFE_STANDARD
             : QMS_BACKUP_LIFE_LONG;
}

ce::DWORD ChangeBackupLife(QmsDriver& d, ce::DWORD mode) {
  volatile ce::BYTE* area = SharedArea();
  if (area == nullptr) return QMS_BACKUP_LIFE_ABSENT;
  // The lock byte is shared with the platform's own code; two requests of this
  // driver take it one after the other.
  std::lock_guard g(d.backup_lock);
  const ce::BOOL was_kernel = ce::SetKMode(1);
  while (shared_area::ReadLockByte(area, shared_area::kBackupLock) != 0) ce::Sleep(kLockPollMs);
  shared_area::WriteLockByte(area, shared_area::kBackupLock, kLockHeld);
  const bool set_b = area[shared_area::kBackupSelector] != 0;
  ce::SYSTEM_POWER_STATUS_EX2 battery{};
  ce::GetSystemPowerStatusEx2(&battery, sizeof battery, 1);
  const ThresholdSet& set = mode == QMS_BACKUP_LIFE_LONG ? kLongLife : kStandard;
  const int t = TemperatureClass(battery.BatteryTemperature);
  const auto threshold = static_cast<ce::LONG>(set_b ? set.b[t] : set.a[t]);
  ce::DWORD result = QMS_BACKUP_LIFE_STANDARD;
  if (static_cast<ce::LONG>(battery.BatteryVoltage) > threshold) {
    for (int i = 0; i < kTemperatureClasses; ++i) {
      shared_area::WriteWord(area, shared_area::kBackupSetA + 4 * i, set.a[i]);
      shared_area::WriteWord(area, shared_area::kBackupSetB + 4 * i, set.b[i]);
    }
    result = QMS_BACKUP_LIFE_LONG;
  }
  area[shared_area::kBackupChanged] = 1;
  shared_area::WriteLockByte(area, shared_area::kBackupLock, 0);
  ce::SetKMode(was_kernel);
  return result;
}

}  // namespace

ce::BOOL HandleIdentityCode(QmsDriver& d, const QmsRequest& r) {
  switch (r.code) {
    case QMS_CODE_SET_180_ROTATE:
      RotationEscape(1, ReadWord(r.in, 0) != 0 ? 180 : 0);
      return 1;
    case QMS_CODE_GET_180_ROTATE:
      WriteWord(r.out, 0, RotationEscape(0, 0) != 0 ? 1 : 0);
      return 1;
    case QMS_CODE_GET_DEVICE_ID_CODE:
      DeviceIdentity(d, r.out);
      return 1;
    case QMS_CODE_GET_USER_ID_CODE: {
      ce::WORD code = 0;
      ReadFlashBlock(d, kUserIdWord, 1, &code);
      WriteRecord(r.out, code);
      return 1;
    }
    case QMS_CODE_GET_BACKUP_LIFE:
      WriteWord(r.out, 0, BackupLifeSetting());
      return 1;
    case QMS_CODE_SET_BACKUP_LIFE:
      WriteWord(r.in, 0, BackupLifeAvailable() ? ChangeBackupLife(d, ReadWord(r.in, 0)) : QMS_BACKUP_LIFE_ABSENT);
      return 1;
    default:
      return 1;
  }
}

}  // namespace qmsdrv
