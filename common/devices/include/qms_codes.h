// The system library's control codes on QMS1:. A code is a 16-bit number
// passed as the whole 32-bit control-code argument of DeviceIoControl: the high
// byte is the function group, the low byte the operation in the group.
#pragma once
#include <cstdint>
#include <string_view>

// Defines the numbers a caller hands to DeviceIoControl and a compile-time table that gives each
// one's name and buffer sizes. The two FindQmsCode overloads search that table by number or by
// name and return a pointer to the matching entry, or null. qms_records.h runs the lookup inside
// static_assert, so a record whose size drifts from its table entry stops the build. QmsGroupOf
// keeps bits 8 to 15, so 0x1801 gives 0x18; higher bits are dropped, so a group match alone does
// not prove that a code is in the table.
inline constexpr std::uint32_t QmsGroupOf(std::uint32_t code) { return (code >> 8) & 0xFF; }

inline constexpr std::uint32_t QMS_CODE_SOFT_RESET = 0x0101;
inline constexpr std::uint32_t QMS_CODE_POWER_OFF = 0x0201;
// In groups 0x03, 0x04 and 0x0C operation 1 disables, 2 enables and 3 queries, so the low byte
// cannot be passed on as an on/off flag.
inline constexpr std::uint32_t QMS_CODE_APO_DISABLE = 0x0301;
inline constexpr std::uint32_t QMS_CODE_APO_ENABLE = 0x0302;
inline constexpr std::uint32_t QMS_CODE_APO_GET = 0x0303;
inline constexpr std::uint32_t QMS_CODE_DISABLE_POWER_OFF = 0x0401;
inline constexpr std::uint32_t QMS_CODE_ENABLE_POWER_OFF = 0x0402;
inline constexpr std::uint32_t QMS_CODE_GET_POWER_OFF = 0x0403;
inline constexpr std::uint32_t QMS_CODE_SET_OFF_MASK_TIME = 0x0501;
inline constexpr std::uint32_t QMS_CODE_GET_OFF_MASK_TIME = 0x0502;
inline constexpr std::uint32_t QMS_CODE_SET_BOOTABLE_BUTTONS = 0x0601;
inline constexpr std::uint32_t QMS_CODE_GET_BOOTABLE_BUTTONS = 0x0602;
inline constexpr std::uint32_t QMS_CODE_SET_INDICATOR = 0x0A01;
inline constexpr std::uint32_t QMS_CODE_GET_INDICATOR = 0x0A02;
inline constexpr std::uint32_t QMS_CODE_PREPARE_LED = 0x0A03;
// Takes the full 16-byte LED record although just word 0, the LED number, counts.
inline constexpr std::uint32_t QMS_CODE_UPDATE_LED = 0x0A04;
// The output buffer carries data both ways: the caller puts the wait time in word 0 before the
// call, and the result comes back in word 1. The table therefore lists no input but 8 bytes of
// output.
inline constexpr std::uint32_t QMS_CODE_CHECK_CHARGER = 0x0B01;
inline constexpr std::uint32_t QMS_CODE_CARD_DETECT_DISABLE = 0x0C01;
inline constexpr std::uint32_t QMS_CODE_CARD_DETECT_ENABLE = 0x0C02;
// As with the charger check, the caller fills word 0 of the output buffer, here with the slot,
// before asking; the state comes back in word 1.
inline constexpr std::uint32_t QMS_CODE_CARD_DETECT_GET = 0x0C03;
inline constexpr std::uint32_t QMS_CODE_SET_FN_BUTTONS = 0x0D01;
inline constexpr std::uint32_t QMS_CODE_GET_FN_BUTTONS = 0x0D02;
inline constexpr std::uint32_t QMS_CODE_SET_INPUT_CHANGE_BUTTONS = 0x0E01;
inline constexpr std::uint32_t QMS_CODE_GET_INPUT_CHANGE_BUTTONS = 0x0E02;
inline constexpr std::uint32_t QMS_CODE_SET_KEY_LOCK = 0x0F01;
inline constexpr std::uint32_t QMS_CODE_GET_KEY_LOCK = 0x0F02;
inline constexpr std::uint32_t QMS_CODE_PLAY_BUZZER = 0x1001;
inline constexpr std::uint32_t QMS_CODE_STOP_BUZZER = 0x1002;
inline constexpr std::uint32_t QMS_CODE_SET_BUZZER_VOLUME = 0x1003;
inline constexpr std::uint32_t QMS_CODE_GET_BUZZER_VOLUME = 0x1004;
inline constexpr std::uint32_t QMS_CODE_SET_BUZZER_MUTE = 0x1005;
inline constexpr std::uint32_t QMS_CODE_GET_BUZZER_MUTE = 0x1006;
inline constexpr std::uint32_t QMS_CODE_SET_CPU_MODE = 0x1101;
inline constexpr std::uint32_t QMS_CODE_GET_CPU_MODE = 0x1102;
inline constexpr std::uint32_t QMS_CODE_SET_180_ROTATE = 0x1201;
inline constexpr std::uint32_t QMS_CODE_GET_180_ROTATE = 0x1202;
inline constexpr std::uint32_t QMS_CODE_GET_DEVICE_ID_CODE = 0x1301;
inline constexpr std::uint32_t QMS_CODE_GET_USER_ID_CODE = 0x1302;
// This group also queries with 1 and sets with 2, so look up the named constant rather than
// working out the direction from the low byte.
inline constexpr std::uint32_t QMS_CODE_GET_BACKUP_LIFE = 0x1401;
// The answer comes back in the input word, so the table shows an output size of 0 and the caller's
// input must be writable.
inline constexpr std::uint32_t QMS_CODE_SET_BACKUP_LIFE = 0x1402;
// Groups 0x18 and 0x19 have the operations swapped: 1 queries, 2 sets.
inline constexpr std::uint32_t QMS_CODE_GET_KEY_MODE_ENABLE_BIT_STATE = 0x1801;
inline constexpr std::uint32_t QMS_CODE_SET_KEY_MODE_ENABLE_BIT_STATE = 0x1802;
inline constexpr std::uint32_t QMS_CODE_GET_TRIGGER_KEY_INTERRUPT_STATE = 0x1901;
inline constexpr std::uint32_t QMS_CODE_SET_TRIGGER_KEY_INTERRUPT_STATE = 0x1902;

// One code: its name and the sizes in bytes of the record it takes in the
// input and output buffers (0: that buffer is not used).
struct QmsCodeInfo {
  std::uint32_t code;
  // Views a string literal in the table below, so it stays valid for the life of the program.
  std::string_view name;
  std::uint32_t in_size;
  std::uint32_t out_size;
};

// A new code needs a constant above, a row here and a new count in the assertion below. Sizes are
// whole records, even where a code uses one word of them. QMS_CODE_GET_DEVICE_ID_CODE has 96
// bytes: 32 of 8-bit text plus 32 UTF-16 units of 2 bytes.
inline constexpr QmsCodeInfo kQmsCodes[] = {
    {QMS_CODE_SOFT_RESET, "QMS_CODE_SOFT_RESET", 0, 0},
    {QMS_CODE_POWER_OFF, "QMS_CODE_POWER_OFF", 0, 0},
    {QMS_CODE_APO_DISABLE, "QMS_CODE_APO_DISABLE", 0, 0},
    {QMS_CODE_APO_ENABLE, "QMS_CODE_APO_ENABLE", 0, 0},
    {QMS_CODE_APO_GET, "QMS_CODE_APO_GET", 0, 0},
    {QMS_CODE_DISABLE_POWER_OFF, "QMS_CODE_DISABLE_POWER_OFF", 0, 0},
    {QMS_CODE_ENABLE_POWER_OFF, "QMS_CODE_ENABLE_POWER_OFF", 0, 0},
    {QMS_CODE_GET_POWER_OFF, "QMS_CODE_GET_POWER_OFF", 0, 0},
    {QMS_CODE_SET_OFF_MASK_TIME, "QMS_CODE_SET_OFF_MASK_TIME", 8, 0},
    {QMS_CODE_GET_OFF_MASK_TIME, "QMS_CODE_GET_OFF_MASK_TIME", 0, 8},
    {QMS_CODE_SET_BOOTABLE_BUTTONS, "QMS_CODE_SET_BOOTABLE_BUTTONS", 4, 0},
    {QMS_CODE_GET_BOOTABLE_BUTTONS, "QMS_CODE_GET_BOOTABLE_BUTTONS", 0, 4},
    {QMS_CODE_SET_INDICATOR, "QMS_CODE_SET_INDICATOR", 16, 0},
    {QMS_CODE_GET_INDICATOR, "QMS_CODE_GET_INDICATOR", 0, 16},
    {QMS_CODE_PREPARE_LED, "QMS_CODE_PREPARE_LED", 16, 0},
    {QMS_CODE_UPDATE_LED, "QMS_CODE_UPDATE_LED", 16, 0},
    {QMS_CODE_CHECK_CHARGER, "QMS_CODE_CHECK_CHARGER", 0, 8},
    {QMS_CODE_CARD_DETECT_DISABLE, "QMS_CODE_CARD_DETECT_DISABLE", 8, 0},
    {QMS_CODE_CARD_DETECT_ENABLE, "QMS_CODE_CARD_DETECT_ENABLE", 8, 0},
    {QMS_CODE_CARD_DETECT_GET, "QMS_CODE_CARD_DETECT_GET", 0, 8},
    {QMS_CODE_SET_FN_BUTTONS, "QMS_CODE_SET_FN_BUTTONS", 4, 0},
    {QMS_CODE_GET_FN_BUTTONS, "QMS_CODE_GET_FN_BUTTONS", 0, 4},
    {QMS_CODE_SET_INPUT_CHANGE_BUTTONS, "QMS_CODE_SET_INPUT_CHANGE_BUTTONS", 4, 0},
    {QMS_CODE_GET_INPUT_CHANGE_BUTTONS, "QMS_CODE_GET_INPUT_CHANGE_BUTTONS", 0, 4},
    {QMS_CODE_SET_KEY_LOCK, "QMS_CODE_SET_KEY_LOCK", 4, 0},
    {QMS_CODE_GET_KEY_LOCK, "QMS_CODE_GET_KEY_LOCK", 0, 4},
    {QMS_CODE_PLAY_BUZZER, "QMS_CODE_PLAY_BUZZER", 20, 0},
    {QMS_CODE_STOP_BUZZER, "QMS_CODE_STOP_BUZZER", 0, 0},
    {QMS_CODE_SET_BUZZER_VOLUME, "QMS_CODE_SET_BUZZER_VOLUME", 20, 0},
    {QMS_CODE_GET_BUZZER_VOLUME, "QMS_CODE_GET_BUZZER_VOLUME", 0, 20},
    {QMS_CODE_SET_BUZZER_MUTE, "QMS_CODE_SET_BUZZER_MUTE", 20, 0},
    {QMS_CODE_GET_BUZZER_MUTE, "QMS_CODE_GET_BUZZER_MUTE", 0, 20},
    {QMS_CODE_SET_CPU_MODE, "QMS_CODE_SET_CPU_MODE", 12, 0},
    {QMS_CODE_GET_CPU_MODE, "QMS_CODE_GET_CPU_MODE", 0, 12},
    {QMS_CODE_SET_180_ROTATE, "QMS_CODE_SET_180_ROTATE", 4, 0},
    {QMS_CODE_GET_180_ROTATE, "QMS_CODE_GET_180_ROTATE", 0, 4},
    {QMS_CODE_GET_DEVICE_ID_CODE, "QMS_CODE_GET_DEVICE_ID_CODE", 0, 96},
    {QMS_CODE_GET_USER_ID_CODE, "QMS_CODE_GET_USER_ID_CODE", 0, 2},
    {QMS_CODE_GET_BACKUP_LIFE, "QMS_CODE_GET_BACKUP_LIFE", 0, 4},
    {QMS_CODE_SET_BACKUP_LIFE, "QMS_CODE_SET_BACKUP_LIFE", 4, 0},
    {QMS_CODE_GET_KEY_MODE_ENABLE_BIT_STATE, "QMS_CODE_GET_KEY_MODE_ENABLE_BIT_STATE", 0, 4},
    {QMS_CODE_SET_KEY_MODE_ENABLE_BIT_STATE, "QMS_CODE_SET_KEY_MODE_ENABLE_BIT_STATE", 4, 0},
    {QMS_CODE_GET_TRIGGER_KEY_INTERRUPT_STATE, "QMS_CODE_GET_TRIGGER_KEY_INTERRUPT_STATE", 0, 4},
    {QMS_CODE_SET_TRIGGER_KEY_INTERRUPT_STATE, "QMS_CODE_SET_TRIGGER_KEY_INTERRUPT_STATE", 4, 0},
};
// Catches a row added or dropped without updating the count; it does not notice a repeated code or
// a name paired with the wrong constant.
static_assert(sizeof(kQmsCodes) / sizeof(kQmsCodes[0]) == 44);

// The entry of a code, or null for a code that is not in the table.
inline constexpr const QmsCodeInfo* FindQmsCode(std::uint32_t code) {
  for (const auto& c : kQmsCodes) {
    // Compares all 32 bits, so 0x00011801 does not match 0x1801. The pointer refers to the static
    // table and must not be freed.
    if (c.code == code) return &c;
  }
  // In a constant expression, following this null is a compile error, so removing a row that
  // qms_records.h checks breaks the build there.
  return nullptr;
}
inline constexpr const QmsCodeInfo* FindQmsCode(std::string_view name) {
  for (const auto& c : kQmsCodes) {
    // The match is exact and case-sensitive, with the QMS_CODE_ prefix included: "SOFT_RESET"
    // finds nothing.
    if (c.name == name) return &c;
  }
  return nullptr;
}
