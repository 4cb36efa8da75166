// The imaging engine's hardware on one board, in the process that drives it:
// the board's imager control registers, GPIO, PWM 1, the clock-enable
// register, the I2C unit with the devices on its bus, DMA channel 0, the
// capture RAM and the sensor's frame timing. One lock covers all of it, so a
// register access, a line clocked out and a DMA transfer never interleave.
// What the terminal's other processes look at (power, lights, clocks, frames,
// the vsync latch that drives SYSINTR 35) is published into the board state.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "ce/imager_board.h"
#include "ce/scene.h"
#include "dma_channel.h"
#include "i2c_unit.h"
#include "sensor_devices.h"

namespace ce::board {

// Word offsets of the control registers 0xB00..0xB4C.
inline constexpr DWORD kCtlPower = 0xB00;
inline constexpr DWORD kCtlPowered = 0xB04;
inline constexpr DWORD kCtlVsyncEnable = 0xB08;
inline constexpr DWORD kCtlTransferReset = 0xB0C;
inline constexpr DWORD kCtlCapture = 0xB24;
inline constexpr DWORD kCtlIllumination = 0xB28;
inline constexpr DWORD kCtlAimer = 0xB2C;
inline constexpr DWORD kCtlAcknowledge = 0xB48;
inline constexpr DWORD kCtlVsyncMask = 0xB4C;

// GPIO registers.
inline constexpr DWORD kGpioLevels = 0x00;
inline constexpr DWORD kGpioDirections = 0x0C;
inline constexpr DWORD kGpioSet = 0x18;
inline constexpr DWORD kGpioClear = 0x24;
inline constexpr DWORD kGpioAltLow = 0x54;
inline constexpr DWORD kGpioAltHigh = 0x58;

// PWM 1 registers and the clock-enable register.
inline constexpr DWORD kPwmControl = 0x00;
inline constexpr DWORD kPwmDuty = 0x04;
inline constexpr DWORD kPwmPeriod = 0x08;
inline constexpr DWORD kPwmFullDuty = 0x400;
inline constexpr DWORD kClockEnable = 0x04;

class ImagerHardware {
 public:
  static std::shared_ptr<ImagerHardware> Of(const std::shared_ptr<Board>& board);
  explicit ImagerHardware(std::shared_ptr<Board> board);
  ~ImagerHardware();

  DWORD ReadControl(DWORD offset);
  void WriteControl(DWORD offset, DWORD value);
  DWORD ReadGpio(DWORD offset);
  void WriteGpio(DWORD offset, DWORD value);
  DWORD ReadI2c(DWORD offset);
  void WriteI2c(DWORD offset, DWORD value);
  DWORD ReadDma(DWORD offset);
  void WriteDma(DWORD offset, DWORD value);
  DWORD ReadPwm(DWORD offset);
  void WritePwm(DWORD offset, DWORD value);
  DWORD ReadClocks(DWORD offset);
  void WriteClocks(DWORD offset, DWORD value);

  // Maps the capture RAM at `address` (`size` bytes) at `dest`, shared with
  // the DMA controller's view.
  bool MapCaptureRam(void* dest, DWORD address, DWORD size);

  // The step interface and test hooks (ce/imager_board.h).
  void SetStepping(bool stepped);
  bool StepLines(int lines);
  bool StepFrame(int hold_ms);
  std::uint64_t Frames();
  void SetTestPattern(bool on);
  std::vector<std::string> Transcript();
  void ClearTranscript();
  void StickI2cStatus(int bit, bool stuck);
  void SilenceI2cDevice(BYTE address7, bool silent);

 private:
  using Lock = std::unique_lock<std::mutex>;

  // The sensor's timeline.
  std::int64_t NowUs() const;
  std::int64_t LineUs() const;
  std::int64_t NextEventUs() const;
  bool Held();
  bool WaitUnheld(Lock& g, int ms);
  bool ProcessEvent();
  void Advance();
  void ClockLine();
  void Vsync();
  bool FrameValid() const;
  bool Pin4() const;

  void PowerSensor(bool on);
  void StartPacing();
  void StopPacing(Lock& g);
  void Pace();
  void Publish(bool line_changed);
  BYTE* BusAt(DWORD address, DWORD size);
  DWORD Control(DWORD offset) const { return control_[(offset - kImagerControlFirst) / 4]; }
  DWORD& ControlRef(DWORD offset) { return control_[(offset - kImagerControlFirst) / 4]; }

  std::shared_ptr<Board> board_;
  std::mutex lock_;
  std::condition_variable changed_;

  DWORD control_[(kImagerControlLast - kImagerControlFirst) / 4 + 1] = {};
  DWORD gpio_levels_ = 0, gpio_directions_ = 0, gpio_alt_low_ = 0, gpio_alt_high_ = 0;
  DWORD pwm_control_ = 0, pwm_duty_ = 0, pwm_period_ = 0;
  DWORD clocks_ = 0;
  I2cUnit i2c_;
  DmaChannel dma_;
  std::shared_ptr<Mt9v022Sensor> mt9v022_;
  std::shared_ptr<PsocController> psoc_;
  std::shared_ptr<IcMediaSensor> icmedia_;

  BYTE* ram_ = nullptr;
  std::size_t ram_bytes_ = 0;
  int ram_fd_ = -1;
  BYTE line_buffer_[2 * kLineBufferSize] = {};

  // Frame timing.
  SensorKind kind_ = SensorKind::kNone;
  bool powered_ = false;
  bool stepped_ = false;
  bool test_pattern_ = false;
  bool latched_ = false;
  bool was_held_ = false;
  SensorTiming timing_{};
  std::int64_t frame_start_us_ = 0;
  int next_line_ = kSensorLines;  // lines of the current frame clocked out
  bool frame_capturing_ = false;
  int lines_delivered_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t frames_captured_ = 0;
  SceneView scene_;
  const GrayImage* frame_picture_ = nullptr;

  std::thread pacer_;
  bool pacing_ = false;
};

}  // namespace ce::board
