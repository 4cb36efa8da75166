// Stand-in of the terminal's buzzer driver, BUZ1:. It keeps each buzzer kind's
// settings in its registry key (<Kind>Freq, <Kind>Time, <Kind>Vol, <Kind>Mute),
// writing the volume and mute values when asked to change them, and remembers
// the last sound it made.
#include <cstdio>
#include <string>

#include "ce/clock.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "jq6xx_devices.h"
#include "qms_records.h"
#include "standin_driver.h"

namespace {

using namespace ce;

// Turns control codes into registry changes, in-memory state and recorded text; no sound is
// produced. Control checks the input first, then either stores a kind's volume or mute value under
// key_, changes the user tone or the overall mute, or calls Play, which combines both sources.
// Settings of a kind are read from the registry at each use, so outside changes to the key take
// effect at once, while the tone, the overall mute and the last sound live only as long as the
// object. Describe reports from both.
class BuzzerDevice : public standin::StandInDevice {
 public:
  explicit BuzzerDevice(std::u16string key) : key_(std::move(key)) {}

 protected:
  BOOL Control(DWORD code, BYTE* in, DWORD in_size, BYTE* out, DWORD out_size, DWORD* returned) override {
    DWORD word = 0;
    switch (code) {
      case BUZ_CODE_PLAY: {
        // The order matters: KindOf needs the word InWord has read, and Play uses the kind as an
        // index into kBuzzerKindNames, so an unchecked kind must not get that far.
        if (!InWord(in, in_size, &word) || !KindOf(word)) return 0;
        Play(BuzKindOfWord(word));
        return 1;
      }
      case BUZ_CODE_STOP: {
        // Only the record changes; Describe goes on naming the last sound after a stop.
        Record("stop");
        return 1;
      }
      case BUZ_CODE_VOLUME: {
        if (!InWord(in, in_size, &word) || !KindOf(word)) return 0;
        // The volume is the low byte of the word: 0x03 there is volume 3, while 0 and 4 are
        // refused before the registry is touched.
        DWORD volume = word & 0xFF;
        if (volume < 1 || volume > 3) return Refuse();
        SetValue(BuzKindOfWord(word), u"Vol", volume);
        Record("volume " + Name(BuzKindOfWord(word)) + " " + std::to_string(volume));
        return 1;
      }
      case BUZ_CODE_MUTE: {
        if (!InWord(in, in_size, &word) || !KindOf(word)) return 0;
        // The state takes the low 16 bits, and only the two known values are stored.
        DWORD state = word & 0xFFFF;
        if (state != BUZ_SOUND_ON && state != BUZ_SOUND_MUTED) return Refuse();
        SetValue(BuzKindOfWord(word), u"Mute", state);
        Record(std::string(state == BUZ_SOUND_MUTED ? "mute " : "sound ") + Name(BuzKindOfWord(word)));
        return 1;
      }
      case BUZ_CODE_SET_TONE: {
        BuzToneRecord tone{};
        if (!InRecord(in, in_size, &tone)) return 0;
        // Both fields change under the lock, so Play cannot pair the frequency of one tone with
        // the time of another.
        std::lock_guard g(lock_);
        tone_frequency_ = tone.frequency;
        tone_time_ = tone.time;
        Record("tone " + std::to_string(tone.frequency) + " Hz " + std::to_string(tone.time) + " ms");
        return 1;
      }
      case BUZ_CODE_SET_MUTE_ALL: {
        // This word carries no kind, so KindOf is not asked and bit 31 need not be set; any
        // nonzero value mutes.
        if (!InWord(in, in_size, &word)) return 0;
        std::lock_guard g(lock_);
        mute_all_ = word != 0;
        Record(mute_all_ ? "mute all" : "sound all");
        return 1;
      }
      case BUZ_CODE_GET_MUTE_ALL: {
        std::lock_guard g(lock_);
        return OutWord(out, out_size, mute_all_ ? 1 : 0, returned);
      }
      default:
        SetLastError(ERROR_INVALID_FUNCTION);
        return 0;
    }
  }

  std::string Describe() override {
    // Held to the end, registry reads included. The mutex is not recursive, so GetValue and Name
    // must not take it.
    std::lock_guard g(lock_);
    std::string text = "buzzer: ";
    if (!played_) {
      text += "silent so far";
    } else {
      text += "last sound " + last_;
    }
    text += "\nall sounds: " + std::string(mute_all_ ? "muted" : "on") + "\n";
    for (DWORD kind = 0; kind <= QMS_BUZZER_USERDEF; ++kind) {
      // The fallbacks, sound on and volume 2, match those in Play, so the report agrees with what
      // a play would use.
      DWORD mute = GetValue(kind, u"Mute", BUZ_SOUND_ON);
      text += Name(kind) + ": volume " + std::to_string(GetValue(kind, u"Vol", 2)) +
              ((mute & 0xFFFF) == BUZ_SOUND_MUTED ? ", muted" : "") + "\n";
    }
    return text;
  }

 private:
  static bool KindOf(DWORD word) {
    // Bit 31 must be set in every word that names a kind, so a plain 0 is refused even though 0 is
    // a valid kind.
    if ((word & 0x80000000u) == 0 || BuzKindOfWord(word) > QMS_BUZZER_USERDEF) return Refuse();
    return true;
  }
  static std::string Name(DWORD kind) { return Utf16ToUtf8(kBuzzerKindNames[kind]); }

  DWORD GetValue(DWORD kind, const char16_t* suffix, DWORD fallback) const {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_, KEY_READ, &k) != 0) return fallback;
    DWORD type = 0, value = 0, size = sizeof value;
    std::u16string name = std::u16string(kBuzzerKindNames[kind]) + suffix;
    // A value of another type counts as absent, and the caller gets its fallback.
    bool ok = RegQueryValueEx(k, name, &type, &value, &size) == 0 && type == REG_DWORD;
    RegCloseKey(k);
    return ok ? value : fallback;
  }
  void SetValue(DWORD kind, const char16_t* suffix, DWORD value) const {
    HKEY k = nullptr;
    // Creates the key when it does not exist yet, unlike GetValue, which only opens it.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key_, KEY_ALL_ACCESS, &k, nullptr) != 0) return;
    RegSetValueEx(k, std::u16string(kBuzzerKindNames[kind]) + suffix, REG_DWORD, &value, sizeof value);
    RegCloseKey(k);
  }

  void Play(DWORD kind) {
    // The registry is read before the lock is taken; only the members below need it.
    const bool kind_muted = (GetValue(kind, u"Mute", BUZ_SOUND_ON) & 0xFFFF) == BUZ_SOUND_MUTED;
    DWORD frequency = GetValue(kind, u"Freq", 0);
    DWORD time = GetValue(kind, u"Time", 0);
    const DWORD volume = GetValue(kind, u"Vol", 2);
    std::lock_guard g(lock_);
    // The user-defined kind takes its pitch and length from the last tone set, 0 Hz and 0 ms
    // before the first, but its volume and mute still come from the registry.
    if (kind == QMS_BUZZER_USERDEF) {
      frequency = tone_frequency_;
      time = tone_time_;
    }
    // Returns before last_ and played_ change, so a muted play never shows up as the last sound.
    if (mute_all_ || kind_muted) {
      Record("play " + Name(kind) + " (muted, not sounded)");
      return;
    }
    char what[128];
    std::snprintf(what, sizeof what, "%s (%u Hz, %u ms, volume %u)", Name(kind).c_str(), frequency, time, volume);
    last_ = what;
    played_ = true;
    Record(std::string("play ") + what);
  }

  const std::u16string key_;
  // Guards the members declared after it; key_ is const and needs no lock.
  std::mutex lock_;
  bool mute_all_ = false;
  bool played_ = false;
  std::string last_;
  DWORD tone_frequency_ = 0;
  DWORD tone_time_ = 0;
};

}  // namespace

CE_STANDIN_DRIVER(BUZ, BuzzerDevice)
