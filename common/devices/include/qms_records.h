// The records of the system library's control codes (qms_codes.h gives which
// code takes which). Every record is a run of little-endian 32-bit unsigned
// words, except the device identity record (text) and the 16-bit user identity
// code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "qms_codes.h"

// QMS_CODE_SET_OFF_MASK_TIME, QMS_CODE_GET_OFF_MASK_TIME.
struct QmsOffMaskTimeRecord {
  std::uint32_t ready_time;  // ticks of the power controller's counter before the power key may power off
  std::uint32_t reserved;    // ignored by the set code; the query writes 0
};

// QMS_CODE_SET_BOOTABLE_BUTTONS, QMS_CODE_GET_BOOTABLE_BUTTONS: the wake-up sources.
using QmsBootableMask = std::uint32_t;
inline constexpr QmsBootableMask QMS_WAKE_LEFT_TRIGGER = 0x1000;
inline constexpr QmsBootableMask QMS_WAKE_RIGHT_TRIGGER = 0x0800;
inline constexpr QmsBootableMask QMS_WAKE_IO_BOX = 0x0400;
inline constexpr QmsBootableMask QMS_WAKE_CARD_RING = 0x0200;

// QMS_CODE_SET_INDICATOR, QMS_CODE_PREPARE_LED, QMS_CODE_UPDATE_LED (word 0
// only); QMS_CODE_GET_INDICATOR writes the LED state word into word 0.
struct QmsLedRecord {
  std::uint32_t led;
  std::uint32_t total_time;
  std::uint32_t on_time;   // at most 255
  std::uint32_t off_time;  // at most 255
};

// QMS_CODE_CHECK_CHARGER (output buffer; word 0 filled by the caller).
struct QmsChargerRecord {
  std::uint32_t wait_ms;  // below 200 counts as 200, above 3600000 as no limit
  std::int32_t result;    // 0 seen, 1 not seen in time, -1 watch not started or wait failed
};

// QMS_CODE_CARD_DETECT_DISABLE/ENABLE (word 0 only), QMS_CODE_CARD_DETECT_GET
// (output buffer, word 0 filled by the caller).
struct QmsCardRecord {
  std::uint32_t slot;
  std::uint32_t state;  // the query: 1 in service, 0 out of service
};

// The buzzer codes.
struct QmsBuzzerRecord {
  std::uint32_t kind;       // 0..5 (below); 6 = all sounds, for the two mute codes only
  std::uint32_t frequency;  // kind 5 with QMS_CODE_PLAY_BUZZER only
  std::uint32_t time;       // kind 5 with QMS_CODE_PLAY_BUZZER only
  std::uint32_t volume;     // 1, 2 or 3
  std::uint32_t mute;       // 1 muted
};
inline constexpr std::uint32_t QMS_BUZZER_TAP = 0;
inline constexpr std::uint32_t QMS_BUZZER_CLICK = 1;
inline constexpr std::uint32_t QMS_BUZZER_ALARM = 2;
inline constexpr std::uint32_t QMS_BUZZER_WARNING = 3;
inline constexpr std::uint32_t QMS_BUZZER_SCANEND = 4;
inline constexpr std::uint32_t QMS_BUZZER_USERDEF = 5;
inline constexpr std::uint32_t QMS_BUZZER_ALL = 6;

// The buzzer kinds' names, which are also the prefixes of the buzzer driver's
// registry values ("OemScanendVol", ...), indexed by kind.
inline constexpr const char16_t* kBuzzerKindNames[6] = {u"OemTap",     u"OemClick",   u"OemAlarm",
                                                        u"OemWarning", u"OemScanend", u"OemUserdef"};

// QMS_CODE_SET_CPU_MODE (word 0), QMS_CODE_GET_CPU_MODE.
struct QmsCpuModeRecord {
  std::uint32_t mode;  // set: 512 normal, 513..1024 high; query: 512 or 1024
  std::uint32_t unused[2];
};
inline constexpr std::uint32_t QMS_CPU_NORMAL = 512;
inline constexpr std::uint32_t QMS_CPU_HIGH = 1024;

// QMS_CODE_GET_DEVICE_ID_CODE.
struct QmsDeviceIdRecord {
  char text[32];            // 16 8-bit characters and a NUL
  char16_t wide_text[32];   // the same code in UTF-16, NUL-terminated
};

// QMS_CODE_GET_USER_ID_CODE.
using QmsUserIdCode = std::uint16_t;

// Backup life (QMS_CODE_GET_BACKUP_LIFE answers, QMS_CODE_SET_BACKUP_LIFE takes
// and gives back in its input word).
inline constexpr std::uint32_t QMS_BACKUP_LIFE_ABSENT = 0;
inline constexpr std::uint32_t QMS_BACKUP_LIFE_LONG = 1;
inline constexpr std::uint32_t QMS_BACKUP_LIFE_STANDARD = 2;

static_assert(sizeof(QmsOffMaskTimeRecord) == FindQmsCode(QMS_CODE_SET_OFF_MASK_TIME)->in_size);
static_assert(sizeof(QmsOffMaskTimeRecord) == FindQmsCode(QMS_CODE_GET_OFF_MASK_TIME)->out_size);
static_assert(sizeof(QmsBootableMask) == FindQmsCode(QMS_CODE_SET_BOOTABLE_BUTTONS)->in_size);
static_assert(sizeof(QmsLedRecord) == FindQmsCode(QMS_CODE_SET_INDICATOR)->in_size);
static_assert(sizeof(QmsLedRecord) == FindQmsCode(QMS_CODE_GET_INDICATOR)->out_size);
static_assert(sizeof(QmsLedRecord) == FindQmsCode(QMS_CODE_PREPARE_LED)->in_size);
static_assert(sizeof(QmsLedRecord) == FindQmsCode(QMS_CODE_UPDATE_LED)->in_size);
static_assert(sizeof(QmsChargerRecord) == FindQmsCode(QMS_CODE_CHECK_CHARGER)->out_size);
static_assert(sizeof(QmsCardRecord) == FindQmsCode(QMS_CODE_CARD_DETECT_DISABLE)->in_size);
static_assert(sizeof(QmsCardRecord) == FindQmsCode(QMS_CODE_CARD_DETECT_GET)->out_size);
static_assert(sizeof(QmsBuzzerRecord) == FindQmsCode(QMS_CODE_PLAY_BUZZER)->in_size);
static_assert(sizeof(QmsBuzzerRecord) == FindQmsCode(QMS_CODE_GET_BUZZER_MUTE)->out_size);
static_assert(sizeof(QmsCpuModeRecord) == FindQmsCode(QMS_CODE_SET_CPU_MODE)->in_size);
static_assert(sizeof(QmsCpuModeRecord) == FindQmsCode(QMS_CODE_GET_CPU_MODE)->out_size);
static_assert(sizeof(QmsDeviceIdRecord) == FindQmsCode(QMS_CODE_GET_DEVICE_ID_CODE)->out_size);
static_assert(offsetof(QmsDeviceIdRecord, wide_text) == 32);
static_assert(sizeof(QmsUserIdCode) == FindQmsCode(QMS_CODE_GET_USER_ID_CODE)->out_size);
static_assert(offsetof(QmsBuzzerRecord, volume) == 12 && offsetof(QmsBuzzerRecord, mute) == 16);
static_assert(offsetof(QmsChargerRecord, result) == 4 && offsetof(QmsCardRecord, state) == 4);
