// The state of one imager hardware layer: what differs between the MT9V022
// and the IC Media layers (their traits), the words that the engine driver's
// threads and the vsync thread share, the six register windows and the
// register access through them.
//
// The shared words are single 32-bit loads and stores, as the layer's design
// has them; here each is an atomic, so that the order of stores that keeps
// the threads consistent is also the order every thread sees.
#pragma once
#include <atomic>
#include <cstdint>

#include "ce/handle.h"
#include "ce/types.h"
#include "intensity_share.h"

namespace imager {

using ce::BOOL;
using ce::BYTE;
using ce::DWORD;
using ce::HANDLE;
using ce::WORD;

enum class Sensor { kMt9v022, kIcMedia };

struct Traits {
  Sensor sensor;
  DWORD imager_kind;       // written into IntensityShare word 3
  DWORD property1;         // answered for property 1
  DWORD size_register;     // written into 0xB1C at power-on
  DWORD first_delay;       // units of the first power-on delay (doubled when fast)
  DWORD initial_duty;      // PWM duty at power-on
};
// The traits of the library this core is linked into (its entry file).
const Traits& TheTraits();
inline bool IsIcMedia() { return TheTraits().sensor == Sensor::kIcMedia; }

// The six register windows, in the order they are made.
enum Window { kBoard = 0, kGpio, kI2c, kDma, kPwm, kClocks, kWindowCount };
inline constexpr DWORD kWindowKernel[kWindowCount] = {0xBA500000, 0xA7000000, 0xA6501000,
                                                      0xA6200000, 0xA6E00000, 0xA7500000};
inline constexpr DWORD kWindowBytes = 4096;

// Board imager control registers (offsets in the board window).
inline constexpr DWORD kPower = 0xB00, kPowered = 0xB04, kVsyncOn = 0xB08, kTransferReset = 0xB0C,
                       kLastColumn = 0xB10, kLastRow = 0xB14, kB18 = 0xB18, kSizeRegister = 0xB1C,
                       kCapture = 0xB24, kIllumination = 0xB28, kAimer = 0xB2C, kB30 = 0xB30, kB3C = 0xB3C,
                       kB40 = 0xB40, kB44 = 0xB44, kAcknowledge = 0xB48, kVsyncMask = 0xB4C;
// GPIO.
inline constexpr DWORD kPinLevels = 0x00, kPinDirections = 0x0C, kPinSet = 0x18, kPinClear = 0x24,
                       kAltLow = 0x54, kAltHigh = 0x58;
inline constexpr DWORD kPin4 = 1u << 4, kPin17 = 1u << 17, kPin20 = 1u << 20, kPin23 = 1u << 23;
// I2C unit.
inline constexpr DWORD kIdbr = 0x688, kIcr = 0x690, kIsr = 0x698, kIsar = 0x6A0;
// DMA channel 0.
inline constexpr DWORD kDcsr = 0x000, kDrcmr = 0x100, kDdadr = 0x200, kDsadr = 0x204, kDtadr = 0x208,
                       kDcmd = 0x20C;
inline constexpr DWORD kDcsrRun = 0x80000000u, kDcsrNoFetch = 0x40000000u, kDcsrRequestPending = 0x100,
                       kDcsrBusError = 0x1;
// PWM 1 and the clocks.
inline constexpr DWORD kPwmControl = 0x00, kPwmDuty = 0x04, kPwmPeriod = 0x08;
inline constexpr DWORD kClockEnable = 0x04;
inline constexpr DWORD kImagerClocks = 0x4002;  // I2C unit and PWM 1

inline constexpr DWORD kVsyncSysintr = 35;

// Scan spaces and their fixed areas.
struct ScanSpace {
  DWORD chain;
  DWORD buffer;
  std::atomic<DWORD> in_use{0};
};
inline constexpr DWORD kFrameBufferBytes = 640 * 480;
inline constexpr DWORD kChainBytes = 960 * 16;
inline constexpr DWORD kChainArea = 0xA1EBC000;
inline constexpr DWORD kChainAreaBytes = 0x8000;

using Callback = void (*)();

struct LayerState {
  BYTE* window[kWindowCount] = {};
  std::atomic<bool> ready{false};  // start-up succeeded: the windows are there

  HANDLE intensity_mapping = nullptr;
  IntensityShare* intensity = nullptr;

  std::atomic<DWORD> thread_exit{1};
  std::atomic<DWORD> line_data_disabled{1};
  std::atomic<DWORD> vsync_disabled{1};
  DWORD vsync_priority = 10;
  DWORD vsync_wait = 1;
  std::atomic<Callback> line_callback{nullptr};
  std::atomic<Callback> vsync_callback{nullptr};
  std::atomic<HANDLE> thread{nullptr};
  std::atomic<HANDLE> interrupt_event{nullptr};
  std::atomic<HANDLE> vsync_wait_event{nullptr};
  DWORD power_down_pending = 0;  // its address is handed out: reached through PendingWord()
  std::atomic<DWORD> power_down_signal_wanted{0};
  std::atomic<DWORD> vsync_waiter{0};

  std::atomic<DWORD> capture_armed{0};
  std::atomic<DWORD> armed_chain{0};
  ScanSpace spaces[2];

  std::atomic<DWORD> illumination_on{0};
  std::atomic<DWORD> aimer_on{0};

  // MT9V022: remembered at suspend.
  std::atomic<DWORD> suspended_powered{0};
  std::atomic<DWORD> suspended_illumination{0};
  std::atomic<DWORD> suspended_aimer{0};
  std::atomic<DWORD> last_power_on_kind{0};
  // IC Media.
  std::atomic<DWORD> write_sequence{0};
  std::atomic<DWORD> powered_up{0};

  HANDLE clkbits_mutex = nullptr;
  BYTE* clock_window = nullptr;
};

LayerState& State();
inline std::atomic_ref<DWORD> PendingWord() { return std::atomic_ref<DWORD>(State().power_down_pending); }

// Register access through a window (only while the layer is ready).
DWORD Read(Window w, DWORD offset);
void Write(Window w, DWORD offset, DWORD value);
inline void SetBits(Window w, DWORD offset, DWORD bits) { Write(w, offset, Read(w, offset) | bits); }
inline void ClearBits(Window w, DWORD offset, DWORD bits) { Write(w, offset, Read(w, offset) & ~bits); }

// The acknowledge sequence of the board's vsync logic: 0xB4C <- 0, 0xB48 <- 1, 0xB4C <- 1.
void Acknowledge();

// Busy delay of `units` (each 1000 x 100 turns of a decrement loop).
void BusyWait(DWORD units);

// Debug output of the layer (standard error of its process).
void DebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace imager
