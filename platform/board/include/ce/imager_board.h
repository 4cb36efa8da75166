// The board's imaging engine, as the imager hardware layers reach it and as
// people and tests look at it.
//
// The layers program the processor's peripherals through windows of the
// kernel's fixed addresses (VirtualAlloc + VirtualCopy, ce/virtual_memory.h)
// and the accessors of ce/register_access.h:
//
//   board imager control   0xBA500000 + 0xB00..0xB4C  power, capture enable, lights,
//                                                      vsync acknowledge and mask
//   GPIO                   0xA7000000   pin 4 frame timing, 17 PWM out, 20 DMA request, 23
//   I2C unit               0xA6501000   0x688 data, 0x690 control, 0x698 status, 0x6A0 address
//   DMA controller         0xA6200000   channel 0, request line 0
//   PWM 1                  0xA6E00000   control, duty, period
//   clocks manager         0xA7500000   0x04 clock enables (bit 14 I2C, bit 1 PWM 1)
//   capture RAM            0xA1E26000..0xA1EC4000  frame buffers and descriptor chains
//
// The sensor in the terminal (terminal.conf `imager.sensor`: "mt9v022", the
// default, "icmedia" or "none") answers on the I2C bus while the imager is
// powered (0xB00 = 1): the MT9V022 at 0x90 with the engine's PSoC at 0x80,
// or the IC Media sensor at 0x40. Powered, it clocks out frames of 480 lines
// of 640 bytes of what it sees (the scene, ce/scene.h) at its frame rate on
// the process's clock: a vertical sync starts each frame's blanking (its
// "down time"), then the lines follow into the board's line buffer
// (bus address 0x10001000 even lines, 0x10001800 odd ones), each raising DMA
// request line 0 while capture is enabled (0xB24) — from a frame's first
// line on, never in the middle of one. The vsync latches SYSINTR 35 while
// the board's mask (0xB4C) lets it; writing 1 to 0xB48 acknowledges it.
// The handler of the vsync interrupt runs, on the terminal, within the
// blanking at the thread's real-time priority; here the sensor waits in its
// blanking while the interrupt is pending or in service, so that whatever
// the handler does to the DMA channel takes effect before the first line.
//
// Pin 4 carries the frame timing: the MT9V022 drives it high while lines are
// clocked out, the IC Media sensor low.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/board.h"
#include "ce/types.h"

namespace ce::board {

// ---- the map ----
inline constexpr DWORD kGpioKernel = 0xA7000000;
inline constexpr DWORD kI2cKernel = 0xA6501000;
inline constexpr DWORD kDmaKernel = 0xA6200000;
inline constexpr DWORD kPwm1Kernel = 0xA6E00000;
inline constexpr DWORD kClocksKernel = 0xA7500000;
inline constexpr DWORD kBlockSize = 0x1000;

inline constexpr DWORD kImagerControlFirst = 0xB00;  // offsets in the board registers' window
inline constexpr DWORD kImagerControlLast = 0xB4C;

inline constexpr DWORD kCaptureRamBase = 0xA1E26000;
inline constexpr DWORD kCaptureRamSize = 0xA1EC4000 - 0xA1E26000;  // whole pages
inline constexpr DWORD kLineBufferEven = 0x10001000;
inline constexpr DWORD kLineBufferOdd = 0x10001800;
inline constexpr DWORD kLineBufferSize = 0x800;

inline constexpr DWORD kImagerSysintr = 35;
inline constexpr int kSensorLines = 480;
inline constexpr int kSensorLineBytes = 640;

// Clock-enable bits of the imager's peripherals.
inline constexpr DWORD kClockI2c = 1u << 14;
inline constexpr DWORD kClockPwm1 = 1u << 1;

// ---- the sensor ----
enum class SensorKind : std::uint32_t { kNone = 0, kMt9v022 = 1, kIcMedia = 2 };

// "mt9v022" (and "" for a terminal that names none: every terminal has one),
// "icmedia", "none"; nullopt for anything else.
std::optional<SensorKind> SensorKindNamed(std::string_view name);
const char* SensorKindName(SensorKind kind);  // "mt9v022", "icmedia", "none"
// The sensor of the terminal at `root` (terminal.conf `imager.sensor`); a
// name the board does not know is no sensor.
SensorKind TerminalSensor(const std::filesystem::path& root);

// Frame timing of a sensor: the frame period and its blanking, in
// microseconds of the process's clock.
struct SensorTiming {
  std::uint32_t frame_us;
  std::uint32_t blanking_us;
};
SensorTiming TimingOf(SensorKind kind);

// ---- what the board shows (shared by the terminal's processes) ----
// One line for `termsim status`: the sensor, its power, lights with the PWM
// duty, clocks and frames.
std::string DescribeImager(Board& board);

// ---- test hooks and the step interface (this process) ----

// The sensor stops following the clock: its frames advance only when a test
// steps them (true), or follow the process's clock again (false).
void SetImagerStepping(Board& board, bool stepped);
// Clocks out `lines` lines of the current frame (fewer at the frame's end).
// False when the sensor is not powered.
bool StepImagerLines(Board& board, int lines);
// Clocks out the rest of the current frame and gives the next vertical sync.
// Waits (at most `hold_ms` of real time) while the sensor is held in its
// blanking by a vsync interrupt that is pending or in service. False when the
// sensor is not powered or the hold did not end.
bool StepImagerFrame(Board& board, int hold_ms = 5000);
// Frames the sensor has started since it was powered (vertical syncs).
std::uint64_t ImagerFrames(Board& board);

// Lines carry a numbered pattern in place of the scene: bytes 0..3 the frame
// number (little-endian), 4..5 the line number, the rest (line + frame) & 0xFF.
void SetImagerTestPattern(Board& board, bool on);

// Every I2C transaction on the bus, one string each, e.g.
// "S 90 03 01 E0 P" (a write), "S 90 00 Sr 91 <13 <13 P" (a read: bytes the
// device sent after "<"), "S 92 NAK" (nobody answered), "S 90 abort"
// (the unit was reset in the middle).
std::vector<std::string> I2cTranscript(Board& board);
void ClearI2cTranscript(Board& board);
// The I2C unit's status bit `bit` (6 transmit empty, 7 receive full) never
// shows while set: a stuck unit.
void StickI2cStatusBit(Board& board, int bit, bool stuck);
// The device whose write address byte is `address` (0x80 the MT9V022
// engine's PSoC, 0x90 its sensor, 0x40 the IC Media sensor) acknowledges
// nothing while set, as if it had gone from the bus.
void SilenceI2cDevice(Board& board, BYTE address, bool silent);

// VirtualCopy of `kernel_address` fails while set.
void FailVirtualCopy(DWORD kernel_address, bool fail);

}  // namespace ce::board
