/*
 * Runs a sensor's frame timeline against the clock and lets register accesses see its effects.
 * Advance, called by the time-dependent register paths and by the pacing thread, replays the
 * events that are due: ClockLine fills a line buffer and requests a DMA transfer, Vsync closes the
 * frame and may latch the interrupt. In stepping mode Advance does nothing, and StepLines and
 * StepFrame drive the same two functions instead. Publish copies the resulting state into the
 * board state. The timeline functions expect the caller to hold lock_.
 */
#include "imager_hardware.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>

#include "ce/clock.h"
#include "ce/interrupts.h"
#include "ce/terminal.h"
#include "peripheral.h"

namespace ce::board {

namespace {

// One hardware object for each board, keyed by the board's address. An entry is not erased, and
// its hardware holds the board alive, so an address cannot come to mean another board.
struct Instances {
  std::mutex lock;
  std::map<const Board*, std::shared_ptr<ImagerHardware>> of;
};

// Never deleted, so no destructor runs at exit while a pacing thread still uses an entry.
Instances& TheInstances() {
  static auto* i = new Instances;
  return *i;
}

std::size_t PageRounded(std::size_t n) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

// GPIO pin 20 is the DMA request input while it is an input with alternate
// function 1; pin 4 reads the sensor's frame timing while it is an input.
constexpr DWORD kPin4 = 1u << 4;
constexpr DWORD kPin20 = 1u << 20;

}  // namespace

std::optional<SensorKind> SensorKindNamed(std::string_view name) {
  if (name.empty() || name == "mt9v022") return SensorKind::kMt9v022;
  if (name == "icmedia") return SensorKind::kIcMedia;
  if (name == "none") return SensorKind::kNone;
  return std::nullopt;
}

const char* SensorKindName(SensorKind kind) {
  switch (kind) {
    case SensorKind::kMt9v022: return "mt9v022";
    case SensorKind::kIcMedia: return "icmedia";
    default: return "none";
  }
}

// A missing setting reads as empty and so selects the mt9v022; an unknown name gives a board
// without a sensor instead of an error.
SensorKind TerminalSensor(const std::filesystem::path& root) {
  const std::string name = Terminal(root).Conf().Get("imager.sensor", "");
  return SensorKindNamed(name).value_or(SensorKind::kNone);
}

SensorTiming TimingOf(SensorKind kind) {
  // 480 lines and 120 lines of blanking in each frame: the MT9V022 at 60
  // frames a second, the IC Media sensor at 30.
  switch (kind) {
    case SensorKind::kMt9v022: return {16667, 3333};
    case SensorKind::kIcMedia: return {33333, 6667};
    default: return {0, 0};
  }
}

std::shared_ptr<ImagerHardware> ImagerHardware::Of(const std::shared_ptr<Board>& board) {
  Instances& i = TheInstances();
  std::lock_guard g(i.lock);
  auto& slot = i.of[board.get()];
  if (!slot) slot = std::make_shared<ImagerHardware>(board);
  return slot;
}

ImagerHardware::ImagerHardware(std::shared_ptr<Board> board)
    : board_(std::move(board)),
      dma_(DmaBus{[this](DWORD address, DWORD size) { return BusAt(address, size); }}),
      mt9v022_(std::make_shared<Mt9v022Sensor>()),
      psoc_(std::make_shared<PsocController>()),
      icmedia_(std::make_shared<IcMediaSensor>()),
      scene_(board_->Root() / "hardware") {
  // The capture RAM: a file of the terminal's hardware, so that every view
  // of it (the DMA controller's, a driver's bound frame buffer) is one store.
  ram_bytes_ = PageRounded(kCaptureRamSize);
  const auto file = board_->Root() / "hardware" / "capture-ram.bin";
  ram_fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // On failure ram_ stays null: MapCaptureRam then refuses and BusAt finds no capture RAM, while
  // the registers and frame timing go on working.
  if (ram_fd_ >= 0 && ::ftruncate(ram_fd_, static_cast<off_t>(ram_bytes_)) == 0) {
    void* m = ::mmap(nullptr, ram_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, ram_fd_, 0);
    if (m != MAP_FAILED) ram_ = static_cast<BYTE*>(m);
  }
}

ImagerHardware::~ImagerHardware() {
  {
    Lock g(lock_);
    // The thread has to end before the RAM is unmapped, since the lines it clocks out can reach
    // that mapping through the DMA channel.
    StopPacing(g);
  }
  if (ram_) ::munmap(ram_, ram_bytes_);
  if (ram_fd_ >= 0) ::close(ram_fd_);
}

bool ImagerHardware::MapCaptureRam(void* dest, DWORD address, DWORD size) {
  if (!ram_ || address < kCaptureRamBase || size == 0) return false;
  const std::size_t offset = address - kCaptureRamBase;
  if (offset % static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) != 0 || offset + size > ram_bytes_) return false;
  // MAP_FIXED replaces whatever is mapped at dest, and the length is rounded up to whole pages, so
  // the caller must own the full rounded range and not just size bytes.
  void* m = ::mmap(dest, PageRounded(size), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, ram_fd_,
                   static_cast<off_t>(offset));
  return m == dest;
}

// Turns a bus address into host memory for the DMA channel. The whole range must lie in the
// capture RAM or in the pair of line buffers, which count as one region; a range crossing an edge
// gets null. The 64-bit end keeps a high address from wrapping past the check.
BYTE* ImagerHardware::BusAt(DWORD address, DWORD size) {
  const std::uint64_t end = std::uint64_t{address} + size;
  if (ram_ && address >= kCaptureRamBase && end <= std::uint64_t{kCaptureRamBase} + kCaptureRamSize)
    return ram_ + (address - kCaptureRamBase);
  if (address >= kLineBufferEven && end <= std::uint64_t{kLineBufferEven} + 2 * kLineBufferSize)
    return line_buffer_ + (address - kLineBufferEven);
  return nullptr;
}

// ---- frame timing ----

std::int64_t ImagerHardware::NowUs() const { return static_cast<std::int64_t>(TheClock().NowMs()) * 1000; }

// Integer division drops the remainder: for the mt9v022, (16667 - 3333) / 480 is 27 us. Its last
// line is due 3333 + 479 * 27 = 16266 us into the frame, and the vsync still comes at 16667.
std::int64_t ImagerHardware::LineUs() const {
  return (static_cast<std::int64_t>(timing_.frame_us) - timing_.blanking_us) / kSensorLines;
}

std::int64_t ImagerHardware::NextEventUs() const {
  if (next_line_ < kSensorLines) return frame_start_us_ + timing_.blanking_us + next_line_ * LineUs();
  return frame_start_us_ + timing_.frame_us;
}

bool ImagerHardware::FrameValid() const { return powered_ && next_line_ > 0; }

bool ImagerHardware::Pin4() const {
  return kind_ == SensorKind::kIcMedia ? !FrameValid() : FrameValid();
}

// The sensor stays in its blanking while the vsync interrupt it raised is
// pending or being handled (the board's stand-in for the handler's real-time
// priority on the terminal).
bool ImagerHardware::Held() {
  // With no interrupt bound, nobody would acknowledge the latch, and waiting for it would stop the
  // timeline for good.
  if (!SysintrBound(kImagerSysintr)) return false;
  return latched_ || InterruptInService(kImagerSysintr);
}

bool ImagerHardware::WaitUnheld(Lock& g, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (powered_ && Held()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    // The lock is dropped while sleeping because the handler needs it to write the acknowledge
    // register. Other state can change meanwhile, so the loop tests power again, and false means
    // either a timeout or a sensor switched off.
    g.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    g.lock();
  }
  return powered_;
}

bool ImagerHardware::ProcessEvent() {
  if (next_line_ < kSensorLines) {
    // Only the first line can be held back; a frame already under way runs to its end.
    if (next_line_ == 0 && Held()) return false;
    ClockLine();
    return true;
  }
  Vsync();
  return true;
}

void ImagerHardware::Advance() {
  if (!powered_ || stepped_) return;
  const std::int64_t now = NowUs();
  if (was_held_ && next_line_ == 0 && !Held()) {
    // The handler is done: the rest of the blanking follows from now.
    was_held_ = false;
    // Half the blanking counts as spent: for the mt9v022 the start goes 1666 us back, so the first
    // line is due in 1667 us.
    frame_start_us_ = now - timing_.blanking_us / 2;
  }
  while (powered_ && NextEventUs() <= now) {
    if (next_line_ >= kSensorLines) {
      // Frames the process slept through are skipped whole.
      const std::int64_t behind = (now - NextEventUs()) / timing_.frame_us;
      if (behind > 1) {
        frame_start_us_ += behind * timing_.frame_us;
        frames_ += static_cast<std::uint64_t>(behind);
      }
    }
    if (!ProcessEvent()) {
      was_held_ = true;
      // This makes the first line due exactly now, so the next Advance tries again at once and no
      // backlog of frames builds up during the hold.
      frame_start_us_ = now - timing_.blanking_us;
      break;
    }
  }
}

void ImagerHardware::ClockLine() {
  const int line = next_line_;
  if (line == 0) {
    // Capture and picture are chosen once, at the first line, so turning capture on or changing
    // the test pattern takes effect with the next frame and a frame never mixes two sources.
    frame_capturing_ = Control(kCtlCapture) != 0;
    lines_delivered_ = 0;
    frame_picture_ = test_pattern_ || !frame_capturing_ ? nullptr : &scene_.Current();
  }
  // The line buffer is filled only for a frame the board captures: nothing
  // else reads it.
  BYTE* out = line_buffer_ + (line % 2) * kLineBufferSize;
  if (!frame_capturing_) {
    ++next_line_;
    return;
  }
  if (frame_picture_) {
    std::memcpy(out, frame_picture_->pixels.data() + static_cast<std::size_t>(line) * kSensorLineBytes,
                kSensorLineBytes);
  } else {
    const std::uint32_t frame = static_cast<std::uint32_t>(frames_);
    std::memset(out, static_cast<int>((line + frame) & 0xFF), kSensorLineBytes);
    std::memcpy(out, &frame, 4);
    out[4] = static_cast<BYTE>(line);
    out[5] = static_cast<BYTE>(line >> 8);
  }
  ++next_line_;
  // The upper alternate-function register has two bits for each pin from 16 on, so pin 20 sits at
  // bit (20 - 16) * 2 = 8.
  const bool request_routed = !(gpio_directions_ & kPin20) && ((gpio_alt_high_ >> 8) & 3) == 1;
  if (frame_capturing_ && Control(kCtlCapture) && request_routed) {
    dma_.Request();
    if (dma_.Running()) ++lines_delivered_;
  }
}

void ImagerHardware::Vsync() {
  // A frame counts as captured only if every line was delivered; clearing the capture register or
  // losing the request routing midway leaves it short.
  if (next_line_ >= kSensorLines && frame_capturing_ && lines_delivered_ == kSensorLines) ++frames_captured_;
  // Adding the period, not taking the current time, keeps a late call from shifting later frames.
  frame_start_us_ += timing_.frame_us;
  next_line_ = 0;
  frame_capturing_ = false;
  ++frames_;
  if (Control(kCtlVsyncMask) & 1) latched_ = true;
  Publish(true);
}

void ImagerHardware::PowerSensor(bool on) {
  if (on == powered_) return;
  powered_ = on;
  // Done in both directions: a transaction still open is logged as aborted, and powering on
  // attaches just the devices that belong to the configured sensor.
  i2c_.DetachAll();
  if (on) {
    kind_ = TerminalSensor(board_->Root());
    timing_ = TimingOf(kind_);
    if (kind_ == SensorKind::kNone) {
      powered_ = false;  // nothing on this board to power
      return;
    }
    mt9v022_->Reset();
    psoc_->Reset();
    icmedia_->Reset();
    if (kind_ == SensorKind::kMt9v022) {
      i2c_.Attach(kMt9v022Address, mt9v022_);
      i2c_.Attach(kPsocAddress, psoc_);
    } else {
      i2c_.Attach(kIcMediaAddress, icmedia_);
    }
    frames_ = 0;
    frames_captured_ = 0;
    latched_ = false;
    was_held_ = false;
    // The sensor starts in the blanking of its first frame.
    next_line_ = 0;
    frame_start_us_ = stepped_ ? 0 : NowUs();
    if (!stepped_) StartPacing();
  } else {
    latched_ = false;
    next_line_ = kSensorLines;
    frame_capturing_ = false;
  }
  Publish(true);
}

// ---- the pacing thread: vertical syncs on time ----

void ImagerHardware::StartPacing() {
  if (pacing_) return;
  if (pacer_.joinable()) pacer_.detach();  // a pacer told to stop ends by itself
  pacing_ = true;
  pacer_ = std::thread([this] { Pace(); });
}

void ImagerHardware::StopPacing(Lock& g) {
  if (!pacing_ && !pacer_.joinable()) return;
  pacing_ = false;
  changed_.notify_all();
  // The handle is moved out before the lock is dropped, so a second caller finds nothing to join.
  // The lock must go during the join because Pace needs it to leave its wait; callers have to
  // expect changed state afterwards. A thread stopping itself is detached, as it cannot join
  // itself.
  std::thread t = std::move(pacer_);
  if (t.joinable() && t.get_id() != std::this_thread::get_id()) {
    g.unlock();
    t.join();
    g.lock();
  } else if (t.joinable()) {
    t.detach();
  }
}

void ImagerHardware::Pace() {
  Lock g(lock_);
  while (pacing_ && powered_ && !stepped_) {
    Advance();
    // The thread sleeps through to the vsync instead of waking for each line; lines due in between
    // are clocked out together by the next Advance, from here or from a register access.
    std::int64_t wake = next_line_ < kSensorLines ? frame_start_us_ + timing_.frame_us : NextEventUs();
    if (was_held_) wake = NowUs() + 1000;  // look again soon: the handler may be done
    const std::int64_t now = NowUs();
    const auto slice = TheClock().WaitSlice();
    // Rounds up so as not to wake early: 16667 us becomes 17 ms. A time already past is raised to
    // 1 ms below.
    auto wait = std::chrono::milliseconds((wake - now + 999) / 1000);
    if (wait > slice) wait = slice;
    if (wait < std::chrono::milliseconds(1)) wait = std::chrono::milliseconds(1);
    changed_.wait_for(g, wait);
  }
  pacing_ = false;
}

// ---- what other processes see ----

void ImagerHardware::Publish(bool line_changed) {
  ImagerBoardState s{};
  s.sensor = powered_ ? static_cast<std::uint32_t>(kind_) : 0;
  s.powered = Control(kCtlPower);
  s.sensor_up = Control(kCtlPowered);
  s.vsync_enabled = Control(kCtlVsyncEnable);
  s.vsync_latched = latched_;
  s.capture = Control(kCtlCapture);
  s.illumination = Control(kCtlIllumination) & 1;
  s.aimer = Control(kCtlAimer) & 1;
  s.pwm_control = pwm_control_;
  s.pwm_duty = pwm_duty_;
  s.pwm_period = pwm_period_;
  s.clocks = clocks_;
  s.frames = frames_;
  s.frames_captured = frames_captured_;
  if (line_changed) {
    board_->Change([&](BoardState& st) { st.imager = s; });
  } else {
    board_->Read([&](BoardState& st) { st.imager = s; });
  }
}

// ---- registers ----

DWORD ImagerHardware::ReadControl(DWORD offset) {
  Lock g(lock_);
  Advance();
  if (offset == kCtlAcknowledge) {
    // The engine answers while it is powered.
    return powered_ ? 1 : 0;
  }
  return Control(offset);
}

void ImagerHardware::WriteControl(DWORD offset, DWORD value) {
  Lock g(lock_);
  Advance();
  // The interrupt line is the latch and the enable register together, so either can move it:
  // enabling while a vsync is latched raises it. It is sampled after Advance, so a vsync that was
  // already due is not taken for an effect of this write.
  const bool line_before = latched_ && Control(kCtlVsyncEnable);
  ControlRef(offset) = value;
  switch (offset) {
    case kCtlPower:
      if (!(value & 1)) {
        // Power goes off before StopPacing lets go of the lock, so nothing can clock out another
        // line in that gap.
        PowerSensor(false);
        StopPacing(g);
      } else {
        PowerSensor(true);
      }
      break;
    case kCtlAcknowledge:
      if (value & 1) latched_ = false;
      break;
    default: break;
  }
  const bool line_after = latched_ && Control(kCtlVsyncEnable);
  Publish(line_before != line_after);
}

DWORD ImagerHardware::ReadGpio(DWORD offset) {
  Lock g(lock_);
  Advance();
  switch (offset) {
    case kGpioLevels: {
      // Output pins read back the level last set; input pins read 0, except pin 4, which follows
      // the frame timing.
      DWORD levels = gpio_levels_ & gpio_directions_;
      if (!(gpio_directions_ & kPin4) && Pin4()) levels |= kPin4;
      return levels;
    }
    case kGpioDirections: return gpio_directions_;
    case kGpioAltLow: return gpio_alt_low_;
    case kGpioAltHigh: return gpio_alt_high_;
    default: return 0;
  }
}

void ImagerHardware::WriteGpio(DWORD offset, DWORD value) {
  Lock g(lock_);
  // Lines already due are clocked out under the old pin settings, before this write can change the
  // request routing.
  Advance();
  switch (offset) {
    case kGpioDirections: gpio_directions_ = value; break;
    case kGpioSet: gpio_levels_ |= value; break;
    case kGpioClear: gpio_levels_ &= ~value; break;
    case kGpioAltLow: gpio_alt_low_ = value; break;
    case kGpioAltHigh: gpio_alt_high_ = value; break;
    default: break;
  }
}

DWORD ImagerHardware::ReadI2c(DWORD offset) {
  Lock g(lock_);
  return i2c_.Read(offset);
}

void ImagerHardware::WriteI2c(DWORD offset, DWORD value) {
  Lock g(lock_);
  i2c_.Write(offset, value, (clocks_ & kClockI2c) != 0);
}

DWORD ImagerHardware::ReadDma(DWORD offset) {
  Lock g(lock_);
  // Transfers for lines already due happen first, so the driver reads the channel as it stands at
  // this moment.
  Advance();
  return dma_.Read(offset);
}

void ImagerHardware::WriteDma(DWORD offset, DWORD value) {
  Lock g(lock_);
  Advance();
  dma_.Write(offset, value);
}

DWORD ImagerHardware::ReadPwm(DWORD offset) {
  Lock g(lock_);
  switch (offset) {
    case kPwmControl: return pwm_control_;
    case kPwmDuty: return pwm_duty_;
    case kPwmPeriod: return pwm_period_;
    default: return 0;
  }
}

void ImagerHardware::WritePwm(DWORD offset, DWORD value) {
  Lock g(lock_);
  switch (offset) {
    case kPwmControl: pwm_control_ = value & 0x7F; break;
    // Eleven bits, one more than the period, because kPwmFullDuty is 0x400 and needs bit 10.
    case kPwmDuty: pwm_duty_ = value & 0x7FF; break;
    case kPwmPeriod: pwm_period_ = value & 0x3FF; break;
    default: return;
  }
  Publish(false);
}

DWORD ImagerHardware::ReadClocks(DWORD offset) {
  Lock g(lock_);
  return offset == kClockEnable ? clocks_ : 0;
}

void ImagerHardware::WriteClocks(DWORD offset, DWORD value) {
  Lock g(lock_);
  if (offset != kClockEnable) return;
  clocks_ = value;
  Publish(false);
}

// ---- the step interface and test hooks ----

void ImagerHardware::SetStepping(bool stepped) {
  Lock g(lock_);
  if (stepped == stepped_) return;
  stepped_ = stepped;
  if (stepped) {
    StopPacing(g);
  } else if (powered_) {
    frame_start_us_ = NowUs() - (NextEventUs() - frame_start_us_);
    StartPacing();
  }
}

// Stops at the last line without a vsync, so once a frame's lines are out, further calls clock
// nothing until StepFrame closes it. The result tells whether the sensor is powered, not how many
// lines moved.
bool ImagerHardware::StepLines(int lines) {
  Lock g(lock_);
  for (int i = 0; i < lines && powered_ && next_line_ < kSensorLines; ++i) {
    if (next_line_ == 0 && !WaitUnheld(g, 5000)) return false;
    ClockLine();
  }
  return powered_;
}

// Finishes a frame that StepLines began, or runs a whole one, and ends with its vsync. False means
// no power, or an interrupt still held after hold_ms.
bool ImagerHardware::StepFrame(int hold_ms) {
  Lock g(lock_);
  while (powered_ && next_line_ < kSensorLines) {
    if (next_line_ == 0 && !WaitUnheld(g, hold_ms)) return false;
    ClockLine();
  }
  if (!powered_) return false;
  Vsync();
  return true;
}

std::uint64_t ImagerHardware::Frames() {
  Lock g(lock_);
  Advance();
  return frames_;
}

void ImagerHardware::SetTestPattern(bool on) {
  Lock g(lock_);
  test_pattern_ = on;
}

std::vector<std::string> ImagerHardware::Transcript() {
  Lock g(lock_);
  return i2c_.Transcript();
}

void ImagerHardware::ClearTranscript() {
  Lock g(lock_);
  i2c_.Transcript().clear();
}

void ImagerHardware::StickI2cStatus(int bit, bool stuck) {
  Lock g(lock_);
  i2c_.StickStatusBit(bit, stuck);
}

void ImagerHardware::SilenceI2cDevice(BYTE address7, bool silent) {
  Lock g(lock_);
  i2c_.Silence(address7, silent);
}

// ---- ce/imager_board.h ----

void SetImagerStepping(Board& board, bool stepped) {
  // The hardware is found through a shared pointer, so each of these functions looks the board up
  // again by its root. If none is found, setters do nothing and the others return false, 0 or an
  // empty list.
  if (auto b = Board::Of(board.Root())) ImagerHardware::Of(b)->SetStepping(stepped);
}
bool StepImagerLines(Board& board, int lines) {
  auto b = Board::Of(board.Root());
  return b && ImagerHardware::Of(b)->StepLines(lines);
}
bool StepImagerFrame(Board& board, int hold_ms) {
  auto b = Board::Of(board.Root());
  return b && ImagerHardware::Of(b)->StepFrame(hold_ms);
}
std::uint64_t ImagerFrames(Board& board) {
  auto b = Board::Of(board.Root());
  return b ? ImagerHardware::Of(b)->Frames() : 0;
}
void SetImagerTestPattern(Board& board, bool on) {
  if (auto b = Board::Of(board.Root())) ImagerHardware::Of(b)->SetTestPattern(on);
}
std::vector<std::string> I2cTranscript(Board& board) {
  auto b = Board::Of(board.Root());
  return b ? ImagerHardware::Of(b)->Transcript() : std::vector<std::string>{};
}
void ClearI2cTranscript(Board& board) {
  if (auto b = Board::Of(board.Root())) ImagerHardware::Of(b)->ClearTranscript();
}
void StickI2cStatusBit(Board& board, int bit, bool stuck) {
  if (auto b = Board::Of(board.Root())) ImagerHardware::Of(b)->StickI2cStatus(bit, stuck);
}
void SilenceI2cDevice(Board& board, BYTE address, bool silent) {
  // The address comes in its 8-bit form with the direction bit, so 0x90 and 0x91 both silence
  // device 0x48.
  if (auto b = Board::Of(board.Root())) ImagerHardware::Of(b)->SilenceI2cDevice(address >> 1, silent);
}

}  // namespace ce::board
