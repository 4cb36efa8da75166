// The good-read LED and sound, through the system library's client functions
// on QMS1: (the LED flag asks for the LED, a buzzer flag of exactly 1 for the
// sound).
#pragma once

namespace kx {

struct IndicatorWishes {
  bool led;
  bool sound;
};

// What the flags ask for now; prepares the good-read LED when it is wanted.
IndicatorWishes PrepareIndication();
// The good-read sound and LED.
void IndicateGoodRead(const IndicatorWishes& wishes);
// The failed-read LED.
void IndicateFailedRead(const IndicatorWishes& wishes);

}  // namespace kx
