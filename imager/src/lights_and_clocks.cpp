// Illumination and aimer with the intensities the code reader library keeps
// in IntensityShare (the IC Media layer sets the brightness through PWM 1),
// and the clock enables of the I2C unit and PWM 1.
#include <algorithm>
#include <atomic>

#include "ce/last_error.h"
#include "ce/register_access.h"
#include "ce/sync.h"
#include "ce/virtual_memory.h"
#include "layer.h"

namespace imager {

namespace {

constexpr DWORD kClocksKernel = 0xA7500000;
constexpr DWORD kClockWindowBytes = 1024;
constexpr DWORD kMutexWaitMs = 1000;

// Both intensities, read twice: they count only when both readings agree.
bool ReadIntensities(DWORD* illumination, DWORD* aimer) {
  IntensityShare* b = State().intensity;
  if (!b) return false;
  auto load = [](std::uint32_t& w) { return std::atomic_ref<std::uint32_t>(w).load(); };
  const DWORD i1 = load(b->Illumination), a1 = load(b->Aimer);
  const DWORD i2 = load(b->Illumination), a2 = load(b->Aimer);
  if (i1 != i2 || a1 != a2) return false;
  // The library writes 0..100; anything above is taken as 100.
  *illumination = std::min<DWORD>(i1, 100);
  *aimer = std::min<DWORD>(a1, 100);
  return true;
}

BOOL LightOn(bool aimer) {
  LayerState& s = State();
  if (!s.ready) return 0;
  std::atomic<DWORD>& on = aimer ? s.aimer_on : s.illumination_on;
  if (IsIcMedia() && on) return 1;
  DWORD illumination = 0, aim = 0;
  if (!ReadIntensities(&illumination, &aim)) return 0;
  on = 1;
  const DWORD intensity = aimer ? aim : illumination;
  const DWORD reg = aimer ? kAimer : kIllumination;
  if (intensity != 0) {
    if (IsIcMedia())
      Write(kPwm, kPwmDuty, aimer ? (100 - intensity) * 45 / 100 + 25 : (7000 - 70 * intensity) / 100);
    SetBits(kBoard, reg, 1);
  } else {
    ClearBits(kBoard, reg, 1);
  }
  return 1;
}

BOOL LightOff(bool aimer) {
  LayerState& s = State();
  if (!s.ready) return 0;
  std::atomic<DWORD>& on = aimer ? s.aimer_on : s.illumination_on;
  const DWORD reg = aimer ? kAimer : kIllumination;
  if (IsIcMedia() ? Read(kBoard, reg) != 0 : on != 0) ClearBits(kBoard, reg, 1);
  on = 0;
  return 1;
}

// The change of the clock bits, the same on either path: on sets whichever
// of them is missing, off clears them all.
void ChangeBits(volatile DWORD* reg, DWORD bits, bool on) {
  const DWORD v = ce::READ_REGISTER_ULONG(reg);
  if (on && (v & bits) != bits) ce::WRITE_REGISTER_ULONG(reg, v | bits);
  if (!on && (v & bits) != 0) ce::WRITE_REGISTER_ULONG(reg, v & ~bits);
}

bool Obtained(DWORD wait) { return wait == ce::WAIT_OBJECT_0 || wait == ce::WAIT_ABANDONED; }

}  // namespace

BOOL IllumOn() { return LightOn(false); }
BOOL AimOn() { return LightOn(true); }
BOOL IllumOff() { return LightOff(false); }
BOOL AimOff() { return LightOff(true); }
DWORD IllumIsOn() { return State().illumination_on; }
DWORD AimIsOn() { return State().aimer_on; }

void ClockBitsDirect(DWORD bits, bool on) {
  auto* reg = static_cast<volatile DWORD*>(ce::StaticKernelAddress(kClocksKernel + kClockEnable));
  if (reg) ChangeBits(reg, bits, on);
}

BOOL ClockBitsShared(DWORD bits, bool on) {
  LayerState& s = State();
  if (!s.clock_window) {
    if (!s.clkbits_mutex) s.clkbits_mutex = ce::CreateMutex(0, u"CLKBITS");
    if (!s.clkbits_mutex) {
      DebugLine("Error %u in CLK CreateMutex\r\n", ce::GetLastError());
      return 0;
    }
    if (Obtained(ce::WaitForSingleObject(s.clkbits_mutex, kMutexWaitMs))) {
      if (!s.clock_window) {
        void* w = ce::VirtualAlloc(nullptr, kClockWindowBytes, ce::MEM_RESERVE, ce::PAGE_NOACCESS);
        if (w && ce::VirtualCopy(w, reinterpret_cast<void*>(std::uintptr_t{kClocksKernel}), kClockWindowBytes,
                                 ce::PAGE_READWRITE | ce::PAGE_NOCACHE)) {
          s.clock_window = static_cast<BYTE*>(w);
        } else if (w) {
          ce::VirtualFree(w, 0, ce::MEM_RELEASE);
        }
      }
      ce::ReleaseMutex(s.clkbits_mutex);
    }
    if (!s.clock_window) {
      ce::CloseHandle(s.clkbits_mutex);
      s.clkbits_mutex = nullptr;
      return 0;
    }
  }
  // The register is changed only by whoever holds the mutex.
  if (!Obtained(ce::WaitForSingleObject(s.clkbits_mutex, kMutexWaitMs))) return 0;
  ChangeBits(reinterpret_cast<volatile DWORD*>(s.clock_window + kClockEnable), bits, on);
  ce::ReleaseMutex(s.clkbits_mutex);
  return 1;
}

}  // namespace imager
