// The user LEDs and the buzzer: control codes sent to the outside drivers LED1:
// and BUZ1:, opened at attach.
#include "ce/io_object.h"
#include "exports.h"
#include "jq6xx_devices.h"
#include "library_state.h"

namespace jq6xx {

namespace {

using ce::DWORD;

// For codes that answer no data: there is no output buffer. The const_cast only fits
// DeviceIoControl's parameter type, as the bytes are passed as input.
ce::BOOL Send(ce::HANDLE device, DWORD code, const void* in, DWORD in_size) {
  DWORD returned = 0;
  return ce::DeviceIoControl(device, code, const_cast<void*>(in), in_size, nullptr, 0, &returned);
}

ce::BOOL SendWord(ce::HANDLE device, DWORD code, Word word) { return Send(device, code, &word, sizeof word); }

// A word the driver answers, or 0 when the call fails.
Word Ask(ce::HANDLE device, DWORD code) {
  // A driver that answers 0 and a failed call look the same to GetUserLED and GetMuteBuzzer.
  Word word = 0;
  DWORD returned = 0;
  if (!ce::DeviceIoControl(device, code, nullptr, 0, &word, sizeof word, &returned)) return 0;
  return word;
}

bool IsUserLed(Word led) { return led >= 1 && led <= 3; }

// The blink record of LEDs 1 to 3: the total time counts whole on-off cycles
// when both times are set (the sum taken wide, so it cannot wrap).
LedBlinkRecord CycleRecord(Word led, Word total, Word on, Word off) {
  Word count = total;
  // 100000 in total with 100 on and 100 off gives 100000 / 200 = 500 cycles. With either time 0
  // there is no cycle to count, so total goes through unchanged; this also keeps 0 + 0 from being
  // a divisor.
  if (on != 0 && off != 0) {
    count = static_cast<Word>(std::uint64_t{total} / (std::uint64_t{on} + std::uint64_t{off}));
  }
  return LedBlinkRecord{led, count, on, off};
}

}  // namespace

Int PlayBuzzer(Word command, Word frequency, Word time) {
  const Word kind = command & 0xFFFF;
  // The kind is checked before it goes into BuzCommandWord, so only 0 to 5 reach the driver.
  if (kind > 5) return 0;
  Word word = BuzCommandWord(kind);
  DWORD code = 0;
  // The action picks the control code and may add a setting to the kind's word: 0x03800004 becomes
  // BUZ_CODE_VOLUME with BuzCommandWord(4) | 2.
  switch (command >> 16) {
    case kBuzzerPlay: code = BUZ_CODE_PLAY; break;
    case kBuzzerSoundOn: code = BUZ_CODE_MUTE; word |= BUZ_SOUND_ON; break;
    case kBuzzerMuted: code = BUZ_CODE_MUTE; word |= BUZ_SOUND_MUTED; break;
    case kBuzzerVolume1: code = BUZ_CODE_VOLUME; word |= 1; break;
    case kBuzzerVolume2: code = BUZ_CODE_VOLUME; word |= 2; break;
    case kBuzzerVolume3: code = BUZ_CODE_VOLUME; word |= 3; break;
    default: return 0;
  }
  ce::HANDLE buzzer = State().buzzer;
  // Kind 5 plays the caller's own tone, so its record has to reach the driver before the play code
  // below. The returned value is that of the play call alone.
  if (command == BuzzerCommand(kBuzzerPlay, 5)) {
    if (frequency == 0 || time == 0) return 0;
    BuzToneRecord tone{BuzCommandWord(5), frequency, time};
    Send(buzzer, BUZ_CODE_SET_TONE, &tone, sizeof tone);
  }
  return SendWord(buzzer, code, word) ? 1 : 0;
}

// Returns 1 whatever the driver answers.
Int StopBuzzer() {
  Send(State().buzzer, BUZ_CODE_STOP, nullptr, 0);
  return 1;
}

Int SetMuteBuzzer(Word mute) { return SendWord(State().buzzer, BUZ_CODE_SET_MUTE_ALL, mute != 0 ? 1 : 0) ? 1 : 0; }

Int GetMuteBuzzer() { return static_cast<Int>(Ask(State().buzzer, BUZ_CODE_GET_MUTE_ALL)); }

Int SetUserLED(Word led, Word total, Word on, Word off) {
  LedBlinkRecord record;
  if (IsUserLed(led)) {
    record = CycleRecord(led, total, on, off);
  } else if (led == 4 || led == 8) {
    // LEDs 4 and 8 take fixed values in place of the caller's times; 600 goes in as the count
    // directly, not through CycleRecord.
    record = LedBlinkRecord{led, 600, 16, 32};
  } else {
    return 0;
  }
  return Send(State().led, LED_CODE_SET, &record, sizeof record) ? 1 : 0;
}

Int PrepareLED(Word led, Word total, Word on, Word off) {
  if (!IsUserLed(led)) return 0;
  LedBlinkRecord record = CycleRecord(led, total, on, off);
  return Send(State().led, LED_CODE_PREPARE, &record, sizeof record) ? 1 : 0;
}

Int UpdateLED(Word led) {
  // Unlike the other LED calls, this one lets 0 through as well as 1 to 3.
  if (led > 3) return 0;
  return SendWord(State().led, LED_CODE_UPDATE, led) ? 1 : 0;
}

Int StopUserLED(Word led) {
  // Accepts the same numbers as SetUserLED, so whatever can be started there can be stopped here.
  if (!IsUserLed(led) && led != 4 && led != 8) return 0;
  return SendWord(State().led, LED_CODE_STOP, led) ? 1 : 0;
}

Int GetUserLED() { return static_cast<Int>(Ask(State().led, LED_CODE_GET)); }

}  // namespace jq6xx
