#include "kit_state.h"

#include <algorithm>

#include "ce/clock.h"
#include "ce/terminal.h"

namespace ce::decoderkit {

std::uint64_t NowMs() { return TheClock().NowMs(); }

void SleepMs(std::uint64_t ms) { TheClock().SleepMs(static_cast<DWORD>(std::min<std::uint64_t>(ms, 0xFFFFFFFEu))); }

Kit& Kit::Get() {
  // Goes with the library (its worker with it); the entry point's detach has
  // disconnected by then.
  static Kit kit;
  return kit;
}

Kit::Kit() : settings_(DefaultSettings()), worker_(ProgramDir() / "oemDecodeWorker") {}

KitSettings Kit::Settings() {
  std::lock_guard g(settings_lock_);
  return settings_;
}

int Kit::ChangeSettings(const std::function<int(KitSettings&)>& change, bool engine) {
  KitSettings updated;
  {
    std::lock_guard g(settings_lock_);
    updated = settings_;
    const int r = change(updated);
    if (r != kResultSuccess) return r;
    settings_ = updated;
  }
  if (engine && !SendEngineSettings(updated)) return kResultDriverFailed;
  return kResultSuccess;
}

bool Kit::SendEngineSettings(const KitSettings& s) {
  std::lock_guard g(engine_lock_);
  if (!engine_) return true;
  return engine_->Exposure(s.exposure_mode, s.exposure.values) && engine_->PrintWeight(s.print_weight);
}

bool Kit::Connected() {
  std::lock_guard g(engine_lock_);
  return engine_ != nullptr;
}

int Kit::Connect() {
  {
    std::lock_guard g(engine_lock_);
    if (engine_) return kResultSuccess;
    int result = kResultDriverFailed;
    engine_ = EngineLink::Connect(&result);
    if (!engine_) return result;
    engine_->Lights(false);
    engine_->Aimer(false);
  }
  SendEngineSettings(Settings());
  return kResultSuccess;
}

int Kit::Disconnect() {
  {
    std::lock_guard g(stream_lock);
    stream = Stream{};
  }
  {
    std::lock_guard g(engine_lock_);
    if (engine_) {
      engine_->Streaming(false);
      engine_->Lights(false);
      engine_->Aimer(false);
    }
    engine_.reset();
    aimer_held_ = false;
  }
  {
    std::lock_guard g(image_lock);
    last_image = LastImage{};
    intell_image = GrayImage();
    intell_valid = false;
  }
  {
    std::lock_guard g(last_lock_);
    last_.reset();
  }
  std::lock_guard g(read_lock_);
  worker_.Stop();
  return kResultSuccess;
}

int Kit::Switch(bool (EngineLink::*change)(bool), bool on) {
  std::lock_guard g(engine_lock_);
  if (!engine_) return kResultNotConnected;
  return ((*engine_).*change)(on) ? kResultSuccess : kResultDriverFailed;
}

int Kit::Lights(bool on) { return Switch(&EngineLink::Lights, on); }

int Kit::Aimer(bool on) {
  const int r = SetAimer(on);
  if (r == kResultSuccess) aimer_held_ = on;
  return r;
}

int Kit::SetAimer(bool on) { return Switch(&EngineLink::Aimer, on); }

int Kit::Streaming(bool on) { return Switch(&EngineLink::Streaming, on); }

int Kit::CaptureFrame(bool illumination, GrayImage* frame, bool aimer, bool following) {
  std::lock_guard g(engine_lock_);
  if (!engine_) return kResultNotConnected;
  return engine_->Capture(illumination, aimer, following, frame) ? kResultSuccess : kResultDriverFailed;
}

u32 Kit::FramePeriodMs() {
  const u32 rate = std::max<u32>(1, Settings().exposure.values[kExposureFrameRate]);
  return 1000 / rate;
}

int Kit::WorkerFailures() {
  std::lock_guard g(read_lock_);
  return worker_.Failures();
}

int Kit::Read(u32 time_limit, KitKeepGoingFn keep_going, bool all_symbols,
              const std::function<int(const GrayImage& frame, std::vector<KitRead>& reads)>& take) {
  std::lock_guard read_guard(read_lock_);
  if (!Connected()) return kResultNotConnected;
  const KitSettings settings = Settings();
  const std::uint32_t formats = FormatsFor(settings);
  const std::uint32_t options = DecodeOptionsFor(settings);
  const std::uint64_t start = NowMs();
  const std::uint64_t deadline = start + time_limit;
  const u32 period = FramePeriodMs();
  // The aimer shows during the read (the first capture switches it on); one
  // the caller switched on stays on.
  const bool aimer_held = aimer_held_;
  int result = kResultNoDecode;
  std::vector<DecodedSymbol> symbols;
  GrayImage& frame = read_frame_;
  // The read's first frame begins after the read did; the following ones
  // are the newest the imager has not handed out yet.
  for (bool following = false;; following = true) {
    const std::uint64_t frame_at = NowMs();
    const int captured = CaptureFrame(true, &frame, true, following);
    if (captured != kResultSuccess) {
      result = captured;
      break;
    }
    // The worker gets the time that is left and a little more; a frame it
    // cannot finish (or that takes it down) is a frame without a code.
    auto decode = [&](std::uint32_t extra) {
      symbols.clear();
      if (!formats) return;
      const std::uint64_t now = NowMs();
      const int left = deadline > now ? static_cast<int>(deadline - now) : 0;
      worker_.Decode(frame, formats, options | extra, std::clamp(left + 1000, 2000, 10000), &symbols);
    };
    // A read of one code stops at the first symbol found, and looks at the
    // whole frame only when the settings refuse that one. Add-ons need the
    // whole frame: a symbol may be found with and without its add-on.
    const bool first_only = !all_symbols && !(options & kReadEanAddOns);
    decode(first_only ? kFirstSymbolOnly : 0);
    std::vector<KitRead> reads = AcceptedReads(symbols, settings);
    if (first_only && reads.empty() && !symbols.empty()) {
      decode(0);
      reads = AcceptedReads(symbols, settings);
    }
    const int taken = take(frame, reads);
    if (taken >= 0) {
      result = taken;
      break;
    }
    if (keep_going && !keep_going()) {
      result = kResultStopped;
      break;
    }
    const std::uint64_t now = NowMs();
    if (now >= deadline) {
      result = kResultNoDecode;
      break;
    }
    const std::uint64_t next = std::min(frame_at + period, deadline);
    if (next > now) SleepMs(next - now);
  }
  if (!aimer_held) SetAimer(false);
  return result;
}

u32 Kit::LastReadMilliseconds() {
  std::lock_guard g(last_lock_);
  return last_ ? last_->milliseconds : 0;
}

std::optional<Kit::LastDecode> Kit::LastRead() {
  std::lock_guard g(last_lock_);
  return last_;
}

void Kit::RememberRead(const GrayImage& frame, const KitRead& read, u32 milliseconds) {
  std::lock_guard g(last_lock_);
  if (!last_) last_.emplace();
  // Copied into the buffer the last read left: no new large buffer per read.
  last_->frame.width = frame.width;
  last_->frame.height = frame.height;
  last_->frame.pixels.assign(frame.pixels.begin(), frame.pixels.end());
  last_->read = read;
  last_->milliseconds = milliseconds;
}

}  // namespace ce::decoderkit
