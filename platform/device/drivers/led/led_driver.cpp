// Stand-in of the terminal's LED driver, LED1:. LEDs 1 to 3 are the user LEDs;
// 4 and 8 are the driver's own. A pattern is a number of on-off cycles (times
// in ms on the terminal's clock); an off time of 0 keeps the LED lit and an on
// time of 0 keeps it dark. One pattern can be prepared (for a user LED) and
// shown later on any user LED: the update names the LED that shows it, so a
// caller can prepare its signal once and show it on the good-read LED or on
// the failure LED as the outcome asks; 0 shows it on the LED it was prepared
// for.
#include <array>
#include <optional>
#include <string>

#include "ce/clock.h"
#include "jq6xx_devices.h"
#include "standin_driver.h"

namespace {

using namespace ce;

constexpr DWORD kLeds[] = {1, 2, 3, 4, 8};

bool IsLed(DWORD n) {
  for (DWORD l : kLeds)
    if (l == n) return true;
  return false;
}

struct Shown {
  LedBlinkRecord pattern;
  std::uint64_t since;  // terminal clock, ms
};

class LedDevice : public standin::StandInDevice {
 public:
  explicit LedDevice(std::u16string) {}

 protected:
  BOOL Control(DWORD code, BYTE* in, DWORD in_size, BYTE* out, DWORD out_size, DWORD* returned) override {
    LedBlinkRecord rec{};
    DWORD n = 0;
    std::lock_guard g(lock_);
    switch (code) {
      case LED_CODE_SET:
        if (!InRecord(in, in_size, &rec) || !IsLed(rec.led)) return Refuse();
        shown_[rec.led] = Shown{rec, TheClock().NowMs()};
        Record("set " + Pattern(rec));
        return 1;
      case LED_CODE_STOP:
        if (!InWord(in, in_size, &n) || !IsLed(n)) return Refuse();
        shown_[n].reset();
        Record("stop " + std::to_string(n));
        return 1;
      case LED_CODE_GET:
        return OutWord(out, out_size, StateWord(), returned);
      case LED_CODE_PREPARE:
        if (!InRecord(in, in_size, &rec) || rec.led < 1 || rec.led > 3) return Refuse();
        prepared_ = rec;
        Record("prepare " + Pattern(rec));
        return 1;
      case LED_CODE_UPDATE:
        if (!InWord(in, in_size, &n) || n > 3) return Refuse();
        if (prepared_) {
          const DWORD led = n == 0 ? prepared_->led : n;
          LedBlinkRecord pattern = *prepared_;
          pattern.led = led;
          shown_[led] = Shown{pattern, TheClock().NowMs()};
        }
        Record("update " + std::to_string(n));
        return 1;
      default:
        SetLastError(ERROR_INVALID_FUNCTION);
        return 0;
    }
  }

  std::string Describe() override {
    std::lock_guard g(lock_);
    std::string text;
    for (DWORD l : kLeds) text += "LED " + std::to_string(l) + ": " + Look(l) + "\n";
    return text;
  }

 private:
  static std::string Pattern(const LedBlinkRecord& r) {
    return std::to_string(r.led) + " count " + std::to_string(r.count) + " on " + std::to_string(r.on_time) +
           " off " + std::to_string(r.off_time);
  }

  // Whether LED n shows anything now.
  bool Active(DWORD n) const {
    if (!shown_[n]) return false;
    const auto& p = shown_[n]->pattern;
    if (p.on_time == 0) return false;
    if (p.off_time == 0) return true;
    const std::uint64_t lasts = std::uint64_t{p.count} * (std::uint64_t{p.on_time} + p.off_time);
    return TheClock().NowMs() - shown_[n]->since < lasts;
  }

  std::string Look(DWORD n) const {
    if (!Active(n)) return "off";
    const auto& p = shown_[n]->pattern;
    if (p.off_time == 0) return "lit";
    return "blinking (on " + std::to_string(p.on_time) + " ms, off " + std::to_string(p.off_time) + " ms, " +
           std::to_string(p.count) + " times)";
  }

  // Bit n-1 is set while LED n shows a pattern.
  DWORD StateWord() const {
    DWORD word = 0;
    for (DWORD l : kLeds)
      if (Active(l)) word |= 1u << (l - 1);
    return word;
  }

  std::mutex lock_;
  std::array<std::optional<Shown>, 9> shown_;
  std::optional<LedBlinkRecord> prepared_;
};

}  // namespace

CE_STANDIN_DRIVER(LED, LedDevice)
