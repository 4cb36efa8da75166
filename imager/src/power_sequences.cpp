// Powering the imager: on at a cold start or a resume, off before a
// suspend, up and down between frames, the transfer reset, and the table of
// registers the engine driver's exposure control works on.
#include "layer.h"
#include "qms_client.h"
#include "qms_records.h"

namespace imager {

namespace {

struct Register16 {
  WORD reg;
  WORD value;
};
struct Register8 {
  BYTE reg;
  BYTE value;
};

constexpr Register16 kMt9v022Exposure[] = {
    {0x04, 0x0280}, {0x10, 0x0028}, {0x15, 0x7F32}, {0x1C, 0x0002}, {0x20, 0x01D1},
    {0x21, 0x0018}, {0x2B, 0x0002}, {0x2C, 0x0000}, {0x31, 0x001F}, {0x32, 0x001A},
    {0x33, 0x0012}, {0x47, 0x8081}, {0x48, 0x0014}, {0xAF, 0x0000}, {0xC2, 0x00C0},
};
constexpr Register8 kIcMediaExposure[] = {
    {0x01, 0x1B}, {0x02, 0x00}, {0x0C, 0x5A}, {0x0D, 0x03}, {0x0E, 0x0D}, {0x0F, 0x02}, {0x10, 0x55},
    {0x11, 0x03}, {0x14, 0x08}, {0x15, 0x02}, {0x18, 0x80}, {0x19, 0x02}, {0x1A, 0xE0}, {0x1B, 0x01},
    {0x52, 0x00}, {0x91, 0x4A}, {0x9B, 0x42}, {0x9C, 0x03}, {0x1C, 0xC8}, {0x1D, 0x00}, {0x00, 0x84},
};
static_assert(sizeof(Register16) == 4 && sizeof(Register8) == 2);

// The sensor's start-up registers (MT9V022).
constexpr Register16 kMt9v022Start[] = {{0x01, 0x0038}, {0x02, 0x0004}, {0x03, 0x01E0},
                                        {0x04, 0x0280}, {0x21, 0x0018}, {0x48, 0x0014}};

bool CpuIsFast() {
  std::uint32_t mode = 0;
  QMSGetCPUMode(&mode);
  return mode == QMS_CPU_HIGH;
}

// The PSoC's two one-byte runs; a failed one ends them. False when one failed.
bool StartPsoc(bool fast) {
  for (BYTE b : {BYTE{0x37}, BYTE{0x00}}) {
    if (!WritePsoc(&b, 1)) return false;
    BusyWait(fast ? 10 : 5);
  }
  return true;
}

// The sensor's start-up registers; a failed write ends them. False when one
// failed.
bool StartSensor(bool fast) {
  for (const Register16& r : kMt9v022Start) {
    const BYTE value[2] = {static_cast<BYTE>(r.value), static_cast<BYTE>(r.value >> 8)};
    if (!WriteSensor(r.reg, value)) return false;
  }
  BusyWait(fast ? 60 : 30);
  return true;
}

// The MT9V022 engine's start-up writes: the PSoC's, then the sensor's, which
// go out whether the PSoC took its bytes or not. False when any failed.
bool StartEngine(bool fast) {
  const bool psoc = StartPsoc(fast);
  const bool sensor = StartSensor(fast);
  return psoc && sensor;
}

}  // namespace

DWORD ExposureTable(const void** table) {
  if (!table) return 0;
  if (IsIcMedia()) {
    *table = kIcMediaExposure;
    return sizeof kIcMediaExposure / sizeof kIcMediaExposure[0];
  }
  *table = kMt9v022Exposure;
  return sizeof kMt9v022Exposure / sizeof kMt9v022Exposure[0];
}

BOOL PowerOn(DWORD kind) {
  LayerState& s = State();
  const Traits& t = TheTraits();
  if (kind >= 2) return IsIcMedia() ? 1 : 0;  // nothing to do
  if (!s.ready) return 0;
  // PWM 1: only the full-duty bit kept, clocked, period 100.
  Write(kPwm, kPwmDuty, Read(kPwm, kPwmDuty) & 0x400);
  ClearBits(kPwm, kPwmControl, 0x20);
  ClockBitsDirect(kImagerClocks, true);
  Write(kPwm, kPwmControl, 4);
  Write(kPwm, kPwmPeriod, 99);
  Write(kPwm, kPwmDuty, t.initial_duty);
  // Pins: 20 the DMA request input, 17 the PWM output, 4 the frame timing
  // input, 23 an output.
  ClearBits(kGpio, kPinDirections, kPin20);
  SetBits(kGpio, kAltHigh, 0x100);
  SetBits(kGpio, kPinDirections, kPin17);
  SetBits(kGpio, kAltHigh, 0x08);
  ClearBits(kGpio, kPinDirections, kPin4);
  ClearBits(kGpio, kAltLow, 0x300);
  SetBits(kGpio, kPinDirections, kPin23);
  ClearBits(kGpio, kAltHigh, 0x8000);
  // DMA request line 0 to channel 0.
  Write(kDma, kDrcmr, 0x80);
  Write(kBoard, kVsyncOn, 1);
  Write(kBoard, kPower, 1);

  const bool fast = kind == 0 && CpuIsFast();
  BusyWait(fast ? 2 * t.first_delay : t.first_delay);
  Write(kBoard, kPowered, 1);
  Write(kBoard, kLastColumn, 639);
  Write(kBoard, kLastRow, 479);
  Write(kBoard, kB18, 159);
  Write(kBoard, kSizeRegister, t.size_register);
  for (DWORD r : {kCapture, kIllumination, kAimer, kB30, kB3C, kB40, kB44}) Write(kBoard, r, 0);
  if (IsIcMedia()) {
    // The lights are dark now: the next on switches them again.
    s.illumination_on = 0;
    s.aimer_on = 0;
  }
  Write(kGpio, kPinClear, kPin23);
  s.capture_armed = 0;
  BusyWait(fast ? 40 : 20);

  bool answered = true;
  if (!IsIcMedia()) {
    answered = StartEngine(fast);
  } else if (Read(kBoard, kAcknowledge) == 0) {
    return 0;
  }
  Write(kBoard, kPowered, 0);
  Write(kBoard, kAcknowledge, 1);
  Write(kBoard, kVsyncMask, 1);

  if (!IsIcMedia()) {
    if (s.suspended_illumination.exchange(0)) IllumOn();
    if (s.suspended_aimer.exchange(0)) AimOn();
    s.last_power_on_kind = kind;
    if (kind == 1 && s.suspended_powered) PowerUp();
  }
  // An engine whose PSoC or sensor does not answer is not powered on.
  return answered ? 1 : 0;
}

BOOL PowerOff() {
  LayerState& s = State();
  if (!s.ready) return 0;
  if (IsIcMedia()) {
    Write(kPwm, kPwmDuty, 0);
    Write(kBoard, kPower, 0);
    Write(kBoard, kVsyncOn, 0);
    ClockBitsDirect(kImagerClocks, false);
    return 1;
  }
  s.suspended_powered = Read(kBoard, kPowered);
  Write(kBoard, kPower, 0);
  Write(kBoard, kVsyncOn, 0);
  ClockBitsDirect(kImagerClocks, false);
  s.suspended_illumination = 0;
  s.suspended_aimer = 0;
  if (s.illumination_on) {
    s.suspended_illumination = 1;
    IllumOff();
  }
  if (s.aimer_on) {
    s.suspended_aimer = 1;
    AimOff();
  }
  return 1;
}

BOOL PowerUp() {
  LayerState& s = State();
  if (!s.ready) return 0;
  if (IsIcMedia() && s.powered_up) return 1;
  s.capture_armed = 0;
  Write(kBoard, kCapture, 0);
  Acknowledge();
  Write(kGpio, kPinClear, kPin23);
  Write(kBoard, kPowered, 1);
  if (IsIcMedia()) {
    s.write_sequence = 1;
    s.powered_up = 1;
  }
  return 1;
}

BOOL PowerDown() {
  LayerState& s = State();
  if (!s.ready) return 0;
  Write(kBoard, kCapture, 0);
  Write(kBoard, kVsyncMask, 0);
  Write(kBoard, kAcknowledge, 1);
  Write(kBoard, kPowered, 0);
  Write(kGpio, kPinClear, kPin23);
  if (IsIcMedia()) s.powered_up = 0;
  return 1;
}

DWORD IsPowered() { return State().ready ? Read(kBoard, kPowered) : 0; }

DWORD ResetTransferHardware() {
  if (!State().ready) return 0;
  Write(kBoard, kTransferReset, 1);
  Write(kBoard, kCapture, 0);
  Write(kDma, kDcsr, 0);
  Write(kGpio, kPinClear, kPin23);
  return 1;
}

}  // namespace imager
