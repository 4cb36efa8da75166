// The key mode, LED and buzzer library jq6xxapi as its callers bind it: by
// ordinal, every argument and result a 32-bit integer.
#pragma once
#include <cstdint>

namespace jq6xx {

using Int = std::int32_t;
using Word = std::uint32_t;

enum Ordinal : std::uint32_t {
  kPlayBuzzer = 10,
  kStopBuzzer = 11,
  kSetUserLED = 12,
  kStopUserLED = 13,
  kSetMuteBuzzer = 16,
  kSetKeyMode = 17,
  kSetKeyModeLockState = 18,
  kSetModeKeyEnableState = 19,
  kGetUserLED = 20,
  kGetMuteBuzzer = 21,
  kGetKeyMode = 22,
  kGetKeyModeLockState = 23,
  kGetModeKeyEnableState = 24,
  kSetFnKeyEnableState = 25,
  kGetFnKeyEnableState = 26,
  kPrepareLED = 27,
  kUpdateLED = 28,
  kGetKeyModeEnableBitState = 39,
  kSetKeyModeEnableBitState = 40,
  kGetTriggerKeyInterruptState = 41,
  kSetTriggerKeyInterruptState = 42,
};

using PlayBuzzerFn = Int (*)(Word command, Word frequency, Word time);
using NoArgFn = Int (*)();
using OneArgFn = Int (*)(Word value);
using LedFn = Int (*)(Word led, Word total, Word on, Word off);

// The high half of a PlayBuzzer command word chooses the action; the low half
// holds the buzzer kind.
inline constexpr Word kBuzzerPlay = 0x0101;
inline constexpr Word kBuzzerSoundOn = 0x0200;
inline constexpr Word kBuzzerMuted = 0x0201;
inline constexpr Word kBuzzerVolume1 = 0x0300;
inline constexpr Word kBuzzerVolume2 = 0x0380;
inline constexpr Word kBuzzerVolume3 = 0x03FF;
inline constexpr Word BuzzerCommand(Word action, Word kind) { return (action << 16) | (kind & 0xFFFF); }

// How long a key-mode request waits for the keyboard driver's answer before it
// gives up (ms, on the terminal's clock).
inline constexpr std::uint32_t kHandshakeWaitMs = 5000;

}  // namespace jq6xx
