#include "layer_source.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "ce/clock.h"
#include "ce/register_access.h"
#include "ce/scene.h"
#include "ce/virtual_memory.h"
#include "layer_api.h"

namespace ce::scan {

namespace {

constexpr DWORD kRevision = 2;
constexpr std::uint64_t kIdleMs = 1000;        // no capture for this long: the sensor goes down
constexpr auto kFrameWait = std::chrono::milliseconds(1000);
constexpr BYTE kPsocProbe = 0xA5;

// The layer's calls reach kernel addresses (the clock enables at power-on):
// the driver's threads call it in kernel mode.
struct KernelMode {
  BOOL was = SetKMode(1);
  ~KernelMode() { SetKMode(was); }
};

class LayerSource;
// The layer calls its callbacks without context: the one layer source of
// the process.
std::atomic<LayerSource*> g_active{nullptr};
void OnVsync();
void OnLineData();

class LayerSource : public FrameSource {
 public:
  // The exports are found here, when the driver is initialised, under no
  // lock of the driver's: finding one takes the module table's lock, which a
  // library's attach or detach holds while it may call into the driver.
  explicit LayerSource(LayerModule module) : module_(std::move(module)) {
    resolved_ = ResolveLayer(module_.resolve, &api_, &unresolved_);
  }
  ~LayerSource() override {
    Stop();
    if (module_.release) module_.release();
  }

  bool Start(std::string* why) override {
    if (started_) return true;
    KernelMode k;
    try {
      if (StartLayer(why)) return true;
    } catch (const AccessViolation&) {
      if (why) *why = module_.name + ": the layer faulted";
    }
    Stop();
    return false;
  }

  const GrayImage* Capture(bool illumination, bool fresh) override {
    KernelMode k;
    try {
      return CaptureFrame(illumination, fresh);
    } catch (const AccessViolation&) {
      return nullptr;
    }
  }

  bool Lights(bool on) override { return Switch(on ? api_.illum_on : api_.illum_off, &lights_held_, on); }
  bool Aimer(bool on) override { return Switch(on ? api_.aim_on : api_.aim_off, &aimer_held_, on); }

  void Suspend() override {
    std::unique_lock g(mu_);
    if (!started_ || suspended_) return;
    suspended_ = true;
    streaming_ = false;
    cv_.notify_all();
    Guarded([&] { api_.power_off(); });
  }

  void Resume() override {
    std::unique_lock g(mu_);
    if (!started_ || !suspended_) return;
    KernelMode k;
    Guarded([&] {
      api_.power_on(1);
      // The sensor stays down until a capture wants it.
      api_.power_down();
    });
    suspended_ = false;
  }

  void Stop() override {
    bool was_streaming = false;
    {
      std::lock_guard g(mu_);
      if (!begun_) return;
      begun_ = false;
      started_ = false;
      was_streaming = streaming_;
      streaming_ = false;
      cv_.notify_all();
    }
    KernelMode k;
    // Outside the lock: stopping vsync processing waits for its thread,
    // which may be in the callback.
    Guarded([&] {
      if (vsync_) {
        if (was_streaming) api_.synchronized_power_down();
        api_.disable_line_data();
        api_.deinit_line_data();
        api_.disable_vsync();
        api_.deinit_vsync();
      }
      for (DWORD space = 1; space <= 2; ++space) {
        if (bound_[space]) api_.unbind(space, view_[space]);
        if (view_[space]) VirtualFree(view_[space], 0, MEM_RELEASE);
        if (reserved_[space]) api_.free_space(space);
      }
      if (powered_) {
        api_.illum_off();
        api_.aim_off();
        api_.power_off();
      }
    });
    vsync_ = powered_ = false;
    for (DWORD space = 1; space <= 2; ++space) {
      bound_[space] = reserved_[space] = false;
      view_[space] = nullptr;
    }
    LayerSource* self = this;
    g_active.compare_exchange_strong(self, nullptr);
  }

  std::string Name() const override { return module_.name; }

  std::string Describe() override {
    std::lock_guard g(mu_);
    std::string line = "imager: " + module_.name + " (" + (api_.mt9v022 ? "MT9V022" : "IC Media") + ")";
    if (!started_) return line + ", not started";
    if (suspended_) return line + ", suspended";
    KernelMode k;
    Guarded([&] {
      line += api_.is_powered() ? ", sensor up" : ", sensor down";
      line += streaming_ ? ", streaming" : "";
      line += std::string(", illumination ") + (api_.illum_is_on() ? "on" : "off");
      line += std::string(", aimer ") + (api_.aim_is_on() ? "on" : "off");
    });
    line += ", frames delivered " + std::to_string(delivered_) + ", rows of the last transfer " +
            std::to_string(rows_.load());
    return line;
  }

  // On the layer's vsync thread, at every handled vsync interrupt.
  void Vsync() {
    std::lock_guard g(mu_);
    ++vsyncs_;
    cv_.notify_all();  // a capture waiting for a power-down to end looks again
    if (!streaming_) return;
    Guarded([&] { StreamStep(); });
  }

  // On the vsync thread between interrupts while a frame is transferred.
  void LineData() {
    Guarded([&] {
      if (api_.capturing()) rows_ = api_.valid_rows();
    });
  }

 private:
  template <class F>
  bool Guarded(F&& f) {
    try {
      f();
      return true;
    } catch (const AccessViolation&) {
      return false;
    }
  }

  std::uint64_t VsyncCount() {
    std::lock_guard g(mu_);
    return vsyncs_;
  }

  bool Fail(std::string* why, const std::string& text) {
    if (why) *why = module_.name + ": " + text;
    return false;
  }

  bool StartLayer(std::string* why) {
    if (!resolved_) return Fail(why, unresolved_);
    begun_ = true;
    if (api_.revision() != static_cast<int>(kRevision)) return Fail(why, "the imager does not start");
    // Properties 0..8, answered in place.
    DWORD properties[18] = {};
    for (DWORD id = 0; id < 9; ++id) properties[2 * id] = id;
    api_.properties(properties, properties, sizeof properties);
    if (properties[5] != kFrameHeight || properties[7] != kFrameWidth ||
        api_.scan_height() != static_cast<DWORD>(kFrameHeight) || api_.scan_width() != static_cast<DWORD>(kFrameWidth))
      return Fail(why, "the imager has another frame size");
    line_callbacks_ = api_.line_callbacks_per_frame();
    line_time_ = api_.time_per_line();
    if (!api_.power_on(0)) return Fail(why, "the imager does not power on");
    powered_ = true;
    api_.wait_ms(1);
    if (!WriteExposureTable()) return Fail(why, "the sensor does not take its exposure registers");
    if (api_.mt9v022) {
      BYTE probe = kPsocProbe, answer = 0;
      if (!api_.write_psoc(&probe, 1) || !api_.read_psoc(&answer, 1) || answer != kPsocProbe)
        return Fail(why, "the engine's controller does not answer");
    }
    g_active = this;
    api_.register_vsync(&OnVsync);
    api_.register_line_data(&OnLineData);
    api_.init_line_data();
    if (!api_.init_vsync()) return Fail(why, "vsync processing does not start");
    vsync_ = true;
    api_.enable_vsync();
    const std::uint64_t vsyncs_before = VsyncCount();
    api_.power_up();
    // A wait that wakes after the frame has begun answers FALSE although the
    // vsync came (a busy machine can wake this thread late): a vsync the
    // layer's thread handled counts as seen too.
    bool vsync_seen = false;
    for (int i = 0; i < 2 && !vsync_seen; ++i)
      vsync_seen = api_.wait_for_vsync() != 0 || VsyncCount() != vsyncs_before;
    api_.power_down();
    // Idle: the vsync thread sleeps until the sensor is powered up again.
    api_.disable_vsync();
    if (!vsync_seen) return Fail(why, "no vertical sync from the sensor");
    for (DWORD n = 0; n < 2; ++n) {
      const DWORD space = api_.allocate();
      if (space != 1 && space != 2) return Fail(why, "no scan space is free");
      reserved_[space] = true;
      view_[space] = VirtualAlloc(nullptr, static_cast<DWORD>(kFrameBytes), MEM_RESERVE, PAGE_NOACCESS);
      if (!view_[space]) return Fail(why, "no address space for the frame view");
      if (!api_.bind(space, view_[space])) return Fail(why, "the frame buffer cannot be bound");
      bound_[space] = true;
    }
    std::lock_guard g(mu_);
    started_ = true;
    return true;
  }

  // The registers the exposure control works on, each written to the sensor
  // and the last read back.
  bool WriteExposureTable() {
    const void* table = nullptr;
    const DWORD entries = api_.exposure_table(&table);
    if (!table || entries == 0) return false;
    const BYTE* e = static_cast<const BYTE*>(table);
    const DWORD size = api_.mt9v022 ? 4 : 2;
    BYTE value[2] = {};
    DWORD reg = 0;
    for (DWORD i = 0; i < entries; ++i, e += size) {
      if (api_.mt9v022) {
        reg = static_cast<DWORD>(e[0] | (e[1] << 8));
        value[0] = e[2];
        value[1] = e[3];
      } else {
        reg = e[0];
        value[0] = e[1];
      }
      if (!api_.write_sensor(reg, value)) return false;
    }
    BYTE back[2] = {};
    if (!api_.read_sensor(reg, back)) return false;
    return back[0] == value[0] && (!api_.mt9v022 || back[1] == value[1]);
  }

  bool Switch(BOOL (*change)(), bool* held, bool on) {
    std::lock_guard g(mu_);
    if (!started_ || suspended_) return false;
    KernelMode k;
    BOOL ok = 0;
    if (!Guarded([&] { ok = change(); }) || !ok) return false;
    *held = on;
    if (held == &lights_held_) lit_ = on;
    return true;
  }

  bool PowerDownPending() {
    if (!pending_) return false;
    return std::atomic_ref<DWORD>(*pending_).load() != 0;
  }

  // Under mu_, on the vsync thread: the arm of the last step began filling
  // its space at this interrupt; the space filled before holds a whole frame.
  void StreamStep() {
    if (armed_) {
      if (filling_) {
        complete_ = filling_;
        complete_start_ = filling_start_;
      }
      filling_ = armed_;
      filling_start_ = vsyncs_;
      armed_ = 0;
    } else if (filling_) {
      filling_start_ = vsyncs_;  // the channel refills the same space from its first row
    }
    if (complete_ && waiting_ && !ready_ && complete_start_ >= wanted_) {
      // Copied out here, while the sensor waits in its blanking for this
      // interrupt to be done: the DMA channel writes no line meanwhile, and
      // the space can be filled again from the next vsync on.
      std::memcpy(frame_.pixels.data(), view_[complete_], kFrameBytes);
      ready_ = complete_;
      ready_start_ = complete_start_;
      complete_ = 0;
      cv_.notify_all();
    }
    if (!waiting_ && TheClock().NowMs() - last_request_ms_ > kIdleMs) {
      StopStreaming();
      return;
    }
    const DWORD next = filling_ == 1 ? 2 : 1;
    if (api_.init_capture(next) == 2) {
      armed_ = next;
      if (complete_ == next) complete_ = 0;  // about to be filled again
    }
  }

  // Under mu_: the sensor goes down at the next frame boundary.
  void StopStreaming() {
    streaming_ = false;
    filling_ = armed_ = complete_ = 0;
    pending_ = api_.request_power_down();
    api_.disable_line_data();
    api_.disable_vsync();
    if (lit_ && !lights_held_) {
      api_.illum_off();
      lit_ = false;
    }
    cv_.notify_all();
  }

  const GrayImage* CaptureFrame(bool illumination, bool fresh) {
    std::unique_lock g(mu_);
    if (!started_ || suspended_) return nullptr;
    last_request_ms_ = TheClock().NowMs();
    if (illumination && !lit_) {
      if (api_.illum_on()) lit_ = true;
    }
    if (!streaming_) {
      // A power-down asked for at a boundary is done before the sensor is
      // powered up again.
      const auto until = std::chrono::steady_clock::now() + kFrameWait;
      while (PowerDownPending() && std::chrono::steady_clock::now() < until)
        cv_.wait_for(g, std::chrono::milliseconds(5));
      if (!started_ || suspended_) return nullptr;
      api_.enable_vsync();
      api_.power_up();
      api_.enable_line_data();
      streaming_ = true;
      fresh = true;
    }
    wanted_ = fresh ? vsyncs_ + 1 : last_delivered_ + 1;
    waiting_ = true;
    const bool got = cv_.wait_for(g, kFrameWait, [&] { return ready_ != 0 || !streaming_ || suspended_; });
    waiting_ = false;
    if (!got || ready_ == 0) {
      // The transfer stalled: start over at the next capture.
      if (started_ && !suspended_) {
        api_.reset_transfer();
        if (streaming_) StopStreaming();
      }
      return nullptr;
    }
    // The callback copied the frame; no other is copied into it before the
    // next capture asks (the device publishes it first).
    last_delivered_ = ready_start_;
    ready_ = 0;
    ++delivered_;
    return &frame_;
  }

  LayerModule module_;
  LayerApi api_;
  bool resolved_ = false;
  std::string unresolved_;  // why not
  bool begun_ = false, powered_ = false, vsync_ = false;
  bool reserved_[3] = {}, bound_[3] = {};
  void* view_[3] = {};
  DWORD line_callbacks_ = 0, line_time_ = 0;

  std::mutex mu_;
  std::condition_variable cv_;
  bool started_ = false, suspended_ = false, streaming_ = false;
  bool lit_ = false, lights_held_ = false, aimer_held_ = false;
  std::uint64_t vsyncs_ = 0;
  DWORD filling_ = 0, armed_ = 0, complete_ = 0, ready_ = 0;
  std::uint64_t filling_start_ = 0, complete_start_ = 0, ready_start_ = 0, last_delivered_ = 0, wanted_ = 0;
  bool waiting_ = false;
  std::uint64_t last_request_ms_ = 0;
  std::uint64_t delivered_ = 0;
  DWORD* pending_ = nullptr;
  std::atomic<DWORD> rows_{0};
  GrayImage frame_{kFrameWidth, kFrameHeight};
};

void OnVsync() {
  if (LayerSource* s = g_active.load()) s->Vsync();
}

void OnLineData() {
  if (LayerSource* s = g_active.load()) s->LineData();
}

}  // namespace

std::unique_ptr<FrameSource> MakeLayerSource(LayerModule module) {
  return std::make_unique<LayerSource>(std::move(module));
}

}  // namespace ce::scan
