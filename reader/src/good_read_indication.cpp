/*
 * Signals the outcome of a read by LED and sound, as the reader's flags ask. The flags are read
 * once, when the indication is prepared, and the resulting wishes are handed to whichever outcome
 * function follows, so a flag changed in between does not affect that read. Preparation comes
 * first because it passes on the LED's number and pattern, while the later updates carry only the
 * outcome.
 */
#include "good_read_indication.h"

#include "qms_client.h"
#include "qms_records.h"
#include "reader_state.h"

namespace kx {

namespace {
constexpr std::uint32_t kGoodReadLed = 3;  // prepared pattern: total 4, on 1, off 3
constexpr std::uint32_t kShowGood = 1;
constexpr std::uint32_t kShowFailed = 2;
}  // namespace

// The two flags are tested differently: a value of 2 in both would ask for the LED but not for the
// sound.
IndicatorWishes PrepareIndication() {
  const ReaderState& s = State();
  const IndicatorWishes wishes{s.led_flag != 0, s.buzzer_flag == 1};
  // The last three numbers are total, on and off, where 1 + 3 makes up the total of 4.
  if (wishes.led) QMSPrepareLED(kGoodReadLed, 4, 1, 3);
  return wishes;
}

// Sound and LED are independent wishes, so either can come alone. Their results are not looked at,
// and a failure here does not reach the caller.
void IndicateGoodRead(const IndicatorWishes& wishes) {
  if (wishes.sound) QMSPlayBuzzer(QMS_BUZZER_SCANEND, 0, 0);
  if (wishes.led) QMSUpdateLED(kShowGood);
}

// A failed read makes no sound, even when the sound is wanted.
void IndicateFailedRead(const IndicatorWishes& wishes) {
  if (wishes.led) QMSUpdateLED(kShowFailed);
}

}  // namespace kx
