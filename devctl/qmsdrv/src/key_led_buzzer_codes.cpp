// Key modes, user LEDs and the buzzer: range checks, the input-mode mapping and
// the buzzer settings of the buzzer driver's key, then the call into jq6xxapi.
#include <string>

#include "jq6xxapi.h"
#include "qms_codes.h"
#include "qms_driver.h"
#include "qms_records.h"
#include "registry_dword.h"

namespace qmsdrv {

namespace {

constexpr char16_t kBuzzerKey[] = u"Drivers\\BuiltIn\\buz";
constexpr ce::DWORD kMaxLedTime = 255;

// One buzzer setting of kind 0..5: "<KindName><suffix>" under the buzzer key.
ce::DWORD BuzzerSetting(ce::DWORD kind, const char16_t* suffix, ce::DWORD fallback) {
  // The kind indexes the name table without a check, so callers must bound it first.
  std::u16string name = kBuzzerKindNames[kind];
  name += suffix;
  return ReadDword(HKEY_LOCAL_MACHINE, kBuzzerKey, name, fallback);
}

// Input mode 0..7 to key mode; mode 0 alone keeps the mode key enabled.
constexpr ce::DWORD kInputChangeMap[8] = {1, 1, 5, 6, 3, 4, 7, 8};

// Kinds above QMS_BUZZER_ALL count as not muted. QMS_BUZZER_ALL asks jq6xxapi for the overall
// mute, while a single kind is judged by the low 16 bits of its Mute value in the registry, read
// as 2 when absent.
bool KindMuted(const Jq6xxApi& api, ce::DWORD kind) {
  if (kind > QMS_BUZZER_ALL) return false;
  if (kind == QMS_BUZZER_ALL) return api.GetMuteBuzzer() == 1;
  return (BuzzerSetting(kind, u"Mute", 2) & 0xFFFF) == jq6xx::kBuzzerMuted;
}

// Only the low 16 bits of the kind count, so 0x00010002 plays as kind 2. Either the kind's own
// mute or the overall mute silences the request, and the caller still gets TRUE.
void PlayRule(const Jq6xxApi& api, const QmsBuzzerRecord& rec) {
  const ce::DWORD kind = rec.kind & 0xFFFF;
  if (kind > QMS_BUZZER_USERDEF) return;
  if (KindMuted(api, kind) || KindMuted(api, QMS_BUZZER_ALL)) return;
  ce::DWORD frequency = rec.frequency;
  ce::DWORD time = rec.time;
  // Only the user-defined kind uses the record's frequency and time. The other kinds take both
  // from the registry, and a missing value is passed on as 0.
  if (kind != QMS_BUZZER_USERDEF) {
    frequency = BuzzerSetting(kind, u"Freq", 0);
    time = BuzzerSetting(kind, u"Time", 0);
  }
  api.PlayBuzzer(jq6xx::BuzzerCommand(jq6xx::kBuzzerPlay, kind), frequency, time);
}

// Volume has no export of its own in the bound table: it travels as an action inside the
// PlayBuzzer command, with frequency and time 0. Values other than 1 to 3 send nothing.
void SetVolume(const Jq6xxApi& api, const QmsBuzzerRecord& rec) {
  ce::DWORD action = 0;
  switch (rec.volume) {
    case 1: action = jq6xx::kBuzzerVolume1; break;
    case 2: action = jq6xx::kBuzzerVolume2; break;
    case 3: action = jq6xx::kBuzzerVolume3; break;
    default: return;
  }
  api.PlayBuzzer(jq6xx::BuzzerCommand(action, rec.kind), 0, 0);
}

// The overall mute passes the record's value through unchanged. For a single kind only the value 1
// mutes, so 0 or 2 both send the sound-on action.
void SetMute(const Jq6xxApi& api, const QmsBuzzerRecord& rec) {
  if (rec.kind > QMS_BUZZER_ALL) return;
  if (rec.kind == QMS_BUZZER_ALL) {
    api.SetMuteBuzzer(rec.mute);
    return;
  }
  ce::DWORD action = rec.mute == 1 ? jq6xx::kBuzzerMuted : jq6xx::kBuzzerSoundOn;
  api.PlayBuzzer(jq6xx::BuzzerCommand(action, rec.kind), 0, 0);
}

// Both blink times may be 0 to 255; the total time is not limited here.
bool LedTimesFit(const QmsLedRecord& rec) { return rec.on_time <= kMaxLedTime && rec.off_time <= kMaxLedTime; }

// The input mode that the current key mode stands for; false when none does.
bool CurrentInputMode(const Jq6xxApi& api, ce::DWORD* mode) {
  // This is the inverse of kInputChangeMap: input mode 2 sets key mode 5, and key mode 5 reads
  // back as 2. Input modes 0 and 1 share key mode 1, so the mode key's enable state tells them
  // apart. Key mode 2 has no input mode.
  switch (static_cast<ce::DWORD>(api.GetKeyMode())) {
    case 1: *mode = api.GetModeKeyEnableState() != 0 ? 0 : 1; return true;
    case 3: *mode = 4; return true;
    case 4: *mode = 5; return true;
    case 5: *mode = 2; return true;
    case 6: *mode = 3; return true;
    case 7: *mode = 6; return true;
    case 8: *mode = 7; return true;
    default: return false;
  }
}

}  // namespace

// Relies on Dispatch having checked the buffers against the code's record sizes. Out-of-range LED
// and buzzer requests are ignored and answer TRUE, while an input mode that is out of range or
// cannot be expressed answers FALSE. Setters that return the library's call directly pass its
// result to the caller.
ce::BOOL HandleKeyLedBuzzerCode(QmsDriver& d, const QmsRequest& r) {
  const Jq6xxApi& api = d.api;
  switch (r.code) {
    case QMS_CODE_SET_INDICATOR: {
      auto rec = ReadRecord<QmsLedRecord>(r.in);
      if (rec.led > 3 || !LedTimesFit(rec)) return 1;
      // The range check comes first, so a bad record leaves the LEDs as they are. The stop is sent
      // even for LED 0, which makes that value a plain stop request.
      api.StopUserLED(3);
      if (rec.led != 0) api.SetUserLED(rec.led, rec.total_time, rec.on_time, rec.off_time);
      return 1;
    }
    case QMS_CODE_GET_INDICATOR:
      WriteWord(r.out, 0, static_cast<ce::DWORD>(api.GetUserLED()));
      return 1;
    case QMS_CODE_PREPARE_LED: {
      auto rec = ReadRecord<QmsLedRecord>(r.in);
      // Unlike the indicator request, preparing does not accept LED 0.
      if (rec.led >= 1 && rec.led <= 3 && LedTimesFit(rec)) {
        api.PrepareLED(rec.led, rec.total_time, rec.on_time, rec.off_time);
      }
      return 1;
    }
    case QMS_CODE_UPDATE_LED: {
      ce::DWORD led = ReadWord(r.in, 0);
      if (led <= 3) api.UpdateLED(led);
      return 1;
    }
    case QMS_CODE_PLAY_BUZZER:
      PlayRule(api, ReadRecord<QmsBuzzerRecord>(r.in));
      return 1;
    case QMS_CODE_STOP_BUZZER:
      api.StopBuzzer();
      return 1;
    case QMS_CODE_SET_BUZZER_VOLUME:
      SetVolume(api, ReadRecord<QmsBuzzerRecord>(r.in));
      return 1;
    case QMS_CODE_GET_BUZZER_VOLUME: {
      // The output buffer is also input here: the caller puts the kind in it, and the record goes
      // back with only the volume replaced.
      auto rec = ReadRecord<QmsBuzzerRecord>(r.out);
      // A kind without a name has no setting: it reads as the default.
      rec.volume = rec.kind <= QMS_BUZZER_USERDEF ? BuzzerSetting(rec.kind, u"Vol", 2) : 2;
      WriteRecord(r.out, rec);
      return 1;
    }
    case QMS_CODE_SET_BUZZER_MUTE:
      SetMute(api, ReadRecord<QmsBuzzerRecord>(r.in));
      return 1;
    case QMS_CODE_GET_BUZZER_MUTE: {
      // As with the volume, the kind is read from the output buffer before the answer is written
      // over it.
      auto rec = ReadRecord<QmsBuzzerRecord>(r.out);
      rec.mute = KindMuted(api, rec.kind) ? 1 : 0;
      WriteRecord(r.out, rec);
      return 1;
    }
    case QMS_CODE_SET_FN_BUTTONS:
      return api.SetFnKeyEnableState(ReadWord(r.in, 0));
    case QMS_CODE_GET_FN_BUTTONS:
      WriteWord(r.out, 0, static_cast<ce::DWORD>(api.GetFnKeyEnableState()));
      return 1;
    case QMS_CODE_SET_INPUT_CHANGE_BUTTONS: {
      ce::DWORD mode = ReadWord(r.in, 0);
      if (mode > 7) return 0;
      // The key mode is changed first, so if the library refuses it the mode key's state is left
      // alone. Mode 0 sets key mode 1 with the mode key enabled; mode 2 sets key mode 5 with it
      // disabled.
      ce::BOOL result = api.SetKeyMode(kInputChangeMap[mode]);
      if (result == 0) return 0;
      api.SetModeKeyEnableState(mode == 0 ? 1 : 0);
      return result;
    }
    case QMS_CODE_GET_INPUT_CHANGE_BUTTONS: {
      ce::DWORD mode = 0;
      // On FALSE the output buffer is not written.
      if (!CurrentInputMode(api, &mode)) return 0;
      WriteWord(r.out, 0, mode);
      return 1;
    }
    case QMS_CODE_SET_KEY_LOCK:
      return api.SetKeyModeLockState(ReadWord(r.in, 0));
    case QMS_CODE_GET_KEY_LOCK:
      WriteWord(r.out, 0, static_cast<ce::DWORD>(api.GetKeyModeLockState()));
      return 1;
    case QMS_CODE_GET_KEY_MODE_ENABLE_BIT_STATE:
      WriteWord(r.out, 0, static_cast<ce::DWORD>(api.GetKeyModeEnableBitState()));
      return 1;
    case QMS_CODE_SET_KEY_MODE_ENABLE_BIT_STATE:
      return api.SetKeyModeEnableBitState(ReadWord(r.in, 0));
    case QMS_CODE_GET_TRIGGER_KEY_INTERRUPT_STATE:
      WriteWord(r.out, 0, static_cast<ce::DWORD>(api.GetTriggerKeyInterruptState()));
      return 1;
    case QMS_CODE_SET_TRIGGER_KEY_INTERRUPT_STATE:
      return api.SetTriggerKeyInterruptState(ReadWord(r.in, 0));
    default:
      return 1;
  }
}

}  // namespace qmsdrv
