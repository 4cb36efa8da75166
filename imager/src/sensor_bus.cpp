// The sensor and the engine's PSoC over the processor's I2C unit: one byte
// at a time, each step waiting for its status bit.
#include "ce/clock.h"
#include "layer.h"

namespace imager {

namespace {

// Control register bits.
constexpr DWORD kStart = 1u << 0, kStop = 1u << 1, kNak = 1u << 2, kTransferByte = 1u << 3, kClock = 1u << 5,
                kUnit = 1u << 6, kArbitrationIrq = 1u << 12;
// Status register bits.
constexpr DWORD kReadMode = 1u << 0, kTransmitEmpty = 1u << 6, kReceiveFull = 1u << 7;
constexpr int kStatusReads = 999;

constexpr BYTE kSensorWrite = 0x90, kSensorRead = 0x91, kPsocWrite = 0x80, kPsocRead = 0x81, kIcMediaWrite = 0x40,
               kIcMediaRead = 0x41;

void UnitReset() {
  Write(kI2c, kIsar, 0);
  Write(kI2c, kIcr, 0x8700);
  SetBits(kI2c, kIcr, kUnit | kClock);
}

// One byte step: the control changes, the transfer bit, then the awaited
// status bit (cleared once it showed).
bool Step(DWORD set, DWORD clear, bool receive, const BYTE* send, BYTE* received) {
  if (send) Write(kI2c, kIdbr, *send);
  DWORD control = Read(kI2c, kIcr);
  control = (control & ~clear) | set | kTransferByte;
  Write(kI2c, kIcr, control);
  const DWORD awaited = receive ? kReceiveFull : kTransmitEmpty;
  for (int i = 0; i < kStatusReads; ++i) {
    if (Read(kI2c, kIsr) & awaited) {
      Write(kI2c, kIsr, awaited);
      if (received) *received = static_cast<BYTE>(Read(kI2c, kIdbr));
      return true;
    }
  }
  return false;
}

bool AddressWithStart(BYTE address) { return Step(kStart, kStop | kArbitrationIrq, false, &address, nullptr); }
bool MiddleSent(BYTE b) { return Step(kArbitrationIrq, kStart | kStop, false, &b, nullptr); }
bool LastSent(BYTE b) { return Step(kStop | kArbitrationIrq, kStart, false, &b, nullptr); }
bool MiddleReceived(BYTE* b) {
  if (!Step(kArbitrationIrq, kStart | kStop | kNak, true, nullptr, b)) return false;
  ClearBits(kI2c, kIcr, kStop | kNak);
  return true;
}
bool LastReceived(BYTE* b) {
  if (!Step(kStop | kNak | kArbitrationIrq, kStart, true, nullptr, b)) return false;
  ClearBits(kI2c, kIcr, kStop | kNak);
  return true;
}
void End(bool after_last_sent) {
  if (after_last_sent) ClearBits(kI2c, kIcr, kStop);
  ClearBits(kI2c, kIcr, kClock | kUnit);
}

}  // namespace

BOOL WriteSensor(DWORD reg, const BYTE* value) {
  if (!State().ready || !value) return 0;
  UnitReset();
  const BYTE r = static_cast<BYTE>(reg);
  if (!IsIcMedia()) {
    // 16-bit value, most significant byte first on the bus.
    if (!AddressWithStart(kSensorWrite) || !MiddleSent(r) || !MiddleSent(value[1]) || !LastSent(value[0])) return 0;
    End(true);
    return 1;
  }
  const bool ok = AddressWithStart(kIcMediaWrite) && MiddleSent(r) && LastSent(value[0]);
  if (ok) End(true);
  // Power-up, then register 0x1D, then 0x1C: the next vsync starts a frame
  // transfer (whether or not the bus took the writes).
  LayerState& s = State();
  if (s.write_sequence == 1 && r == 0x1D) {
    s.write_sequence = 2;
  } else if (s.write_sequence == 2 && r == 0x1C) {
    s.write_sequence = 3;
  }
  return ok ? 1 : 0;
}

BOOL ReadSensor(DWORD reg, BYTE* value) {
  if (!State().ready || !value) return 0;
  UnitReset();
  const BYTE r = static_cast<BYTE>(reg);
  if (!IsIcMedia()) {
    // The register, then a repeated start for the two bytes of its value.
    if (!AddressWithStart(kSensorWrite) || !MiddleSent(r) || !AddressWithStart(kSensorRead) ||
        !MiddleReceived(&value[1]) || !LastReceived(&value[0]))
      return 0;
    End(false);
    return 1;
  }
  if (!AddressWithStart(kIcMediaWrite) || !LastSent(r)) return 0;
  End(true);
  UnitReset();
  if (!AddressWithStart(kIcMediaRead) || !LastReceived(value)) return 0;
  End(false);
  return 1;
}

BOOL WritePsoc(const BYTE* bytes, DWORD count) {
  const DWORD n = count & 0xFF;
  // A count whose low byte is 0 has nothing to send.
  if (!State().ready || IsIcMedia() || !bytes || n == 0) return 0;
  UnitReset();
  if (!AddressWithStart(kPsocWrite)) return 0;
  for (DWORD i = 0; i + 1 < n; ++i)
    if (!MiddleSent(bytes[i])) return 0;
  if (!LastSent(bytes[n - 1])) return 0;
  End(true);
  return 1;
}

BOOL ReadPsoc(BYTE* bytes, DWORD count) {
  const DWORD n = count & 0xFF;
  if (!State().ready || IsIcMedia() || !bytes || n == 0) return 0;
  UnitReset();
  if (!AddressWithStart(kPsocRead)) return 0;
  for (DWORD i = 0; i + 1 < n; ++i)
    if (!MiddleReceived(&bytes[i])) return 0;
  if (!LastReceived(&bytes[n - 1])) return 0;
  ce::Sleep(10);
  bool idle = false;
  for (int i = 0; i < kStatusReads && !idle; ++i) idle = (Read(kI2c, kIsr) & kReadMode) == 0;
  if (!idle) return 0;
  End(false);
  return 1;
}

}  // namespace imager
