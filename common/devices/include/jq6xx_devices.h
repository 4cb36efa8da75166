// What the key, LED and buzzer library jq6xxapi and the terminal's outside
// drivers meet by: the control codes and records of the buzzer driver BUZ1:
// and the LED driver LED1:, and the keyboard driver's shared record
// KbdmouseInfo with its named events and mutexes.
#pragma once
#include <cstddef>
#include <cstdint>

// BUZ1: (every input and output a u32 unless stated).
inline constexpr std::uint32_t BUZ_CODE_PLAY = 0x80000000;          // in: BuzCommandWord
inline constexpr std::uint32_t BUZ_CODE_STOP = 0x80000004;          // none
inline constexpr std::uint32_t BUZ_CODE_VOLUME = 0x80000008;        // in: BuzCommandWord | volume 1..3
inline constexpr std::uint32_t BUZ_CODE_MUTE = 0x8000000C;          // in: BuzCommandWord | 0x200 or 0x201
inline constexpr std::uint32_t BUZ_CODE_SET_TONE = 0x80000010;      // in: BuzToneRecord
inline constexpr std::uint32_t BUZ_CODE_SET_MUTE_ALL = 0x80000014;  // in: 0 or 1
inline constexpr std::uint32_t BUZ_CODE_GET_MUTE_ALL = 0x80000018;  // out: mute state

// BuzCommandWord: 0x80000000 | kind << 16, with the volume or the sound state
// in the low bits where the code needs them.
inline constexpr std::uint32_t BuzCommandWord(std::uint32_t kind) { return 0x80000000u | (kind << 16); }
inline constexpr std::uint32_t BuzKindOfWord(std::uint32_t word) { return (word >> 16) & 0x7FFF; }
inline constexpr std::uint32_t BUZ_SOUND_ON = 0x200;
inline constexpr std::uint32_t BUZ_SOUND_MUTED = 0x201;

struct BuzToneRecord {
  std::uint32_t word;  // BuzCommandWord(5)
  std::uint32_t frequency;
  std::uint32_t time;
};
static_assert(sizeof(BuzToneRecord) == 12);

// LED1:.
inline constexpr std::uint32_t LED_CODE_SET = 0x80002000;      // in: LedBlinkRecord
inline constexpr std::uint32_t LED_CODE_STOP = 0x80002004;     // in: LED number
inline constexpr std::uint32_t LED_CODE_GET = 0x8000200C;      // out: LED state
inline constexpr std::uint32_t LED_CODE_PREPARE = 0x80002010;  // in: LedBlinkRecord
inline constexpr std::uint32_t LED_CODE_UPDATE = 0x80002014;   // in: LED number

struct LedBlinkRecord {
  std::uint32_t led;
  std::uint32_t count;
  std::uint32_t on_time;
  std::uint32_t off_time;
};
static_assert(sizeof(LedBlinkRecord) == 16);

// KbdmouseInfo: the keyboard driver's 32-byte record, a named file mapping.
struct KbdmouseInfo {
  std::uint32_t key_mode;            // current KeyMode 0..8 (keyboard driver)
  std::uint32_t lock_state;          // key-mode lock state (library)
  std::uint32_t request;             // key-mode request, overwritten with the driver's reply
  std::uint32_t enable_bits;         // current key-mode enable bits (keyboard driver)
  std::uint32_t requested_bits;      // requested key-mode enable bits (library)
  std::uint32_t fn_key_state;        // Fn key enable state (library)
  std::uint32_t mode_key_state;      // mode key enable state (library)
  std::uint32_t trigger_key_state;   // trigger key interrupt state (library)
};
static_assert(sizeof(KbdmouseInfo) == 32);
static_assert(offsetof(KbdmouseInfo, request) == 8 && offsetof(KbdmouseInfo, requested_bits) == 16 &&
              offsetof(KbdmouseInfo, trigger_key_state) == 28);

inline constexpr std::uint32_t kMaxKeyMode = 8;

inline constexpr const char16_t* kKbdmouseInfoName = u"KbdmouseInfo";
inline constexpr const char16_t* kSetKeyModeEventName = u"KbdmouseSetKeyModeEvent";
inline constexpr const char16_t* kSetKeyModeReturnEventName = u"KbdmouseSetKeyModeReturnEvent";
inline constexpr const char16_t* kSetKeyModeMutexName = u"KbdmouseSetKeyModeMutex";
inline constexpr const char16_t* kSetEnableBitsEventName = u"KbdmouseSetKeyModeEnableBitStateEvent";
inline constexpr const char16_t* kSetEnableBitsReturnEventName = u"KbdmouseSetKeyModeEnableBitStateReturnEvent";
inline constexpr const char16_t* kSetEnableBitsMutexName = u"KbdmouseSetKeyModeEnableBitStateMutex";
