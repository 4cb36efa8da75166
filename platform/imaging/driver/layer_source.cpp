/*
 * Drives an imager layer's exports as a FrameSource. Start resolves the exports into one table and
 * brings the imager up step by step, noting each step that Stop has to undo. Capture arms the
 * layer and sleeps until the vsync callback, which reaches it through a process-wide counter, has
 * run twice; it then copies the pixels out of the bound view into the source's own image. Until
 * Start has succeeded, Capture, Lights and Aimer fail without calling the layer.
 */
#include "layer_source.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "ce/scene.h"
#include "ce/types.h"

namespace ce::scan {

namespace {

using VsyncCallback = void (*)();

// The layer calls its vsync callback without any context, so the one layer
// source of the process counts the calls here.
struct VsyncCounter {
  std::mutex lock;
  std::condition_variable changed;
  std::uint64_t count = 0;
};
// Allocated once and never freed, so a callback that arrives while the process exits still finds a
// live mutex.
VsyncCounter& Vsyncs() {
  static auto* v = new VsyncCounter;
  return *v;
}
void OnVsync() {
  auto& v = Vsyncs();
  {
    std::lock_guard g(v.lock);
    ++v.count;
  }
  // Notified after the lock is released, so the woken capture does not at once block on it again.
  v.changed.notify_all();
}

// Both sensors share these signatures. Entries stay null until ResolveLayer fills them, so a call
// through the table is valid only once that has returned true.
struct LayerApi {
  int (*revision)() = nullptr;
  BOOL (*power_on)(DWORD) = nullptr;
  BOOL (*power_off)() = nullptr;
  BOOL (*power_up)() = nullptr;
  BOOL (*power_down)() = nullptr;
  BOOL (*register_vsync)(VsyncCallback) = nullptr;
  BOOL (*init_vsync)() = nullptr;
  BOOL (*deinit_vsync)() = nullptr;
  BOOL (*enable_vsync)() = nullptr;
  BOOL (*disable_vsync)() = nullptr;
  DWORD (*allocate)() = nullptr;
  BOOL (*free_space)(DWORD) = nullptr;
  BOOL (*bind)(DWORD, void*) = nullptr;
  BOOL (*unbind)(DWORD, void*) = nullptr;
  DWORD (*init_capture)(DWORD) = nullptr;
  BOOL (*illum_on)() = nullptr;
  BOOL (*illum_off)() = nullptr;
  BOOL (*aim_on)() = nullptr;
  BOOL (*aim_off)() = nullptr;
};

// The export is cast to the type of the table entry that receives it. The compiler cannot check
// that cast, so the declaration in LayerApi alone decides how the export is called.
template <class Fn>
bool Find(const LayerModule& m, const std::string& name, Fn& fn) {
  fn = reinterpret_cast<Fn>(m.resolve(name));
  return fn != nullptr;
}

// The revision export serves as the probe for the sensor; its name then supplies the suffix for
// the rest, so "ImagerPowerUp" becomes "ImagerPowerUpMT9V022".
bool ResolveLayer(const LayerModule& m, LayerApi& api, std::string* why) {
  std::string s;
  if (m.resolve("GetHardwareDllRevisionMT9V022"))
    s = "MT9V022";
  else if (m.resolve("GetHardwareDllRevisionICMedia"))
    s = "ICMedia";
  else {
    if (why) *why = m.name + " is no imager hardware layer";
    return false;
  }
  const bool mt = s == "MT9V022";
  // The chain stops at the first missing export and leaves the later entries null.
  const bool ok =
      Find(m, "GetHardwareDllRevision" + s, api.revision) &&
      Find(m, mt ? "ImagerPowerOnAndResumeMT9V022" : "ImagerPowerOnICMedia", api.power_on) &&
      Find(m, mt ? "ImagerPowerOffAndSuspendMT9V022" : "ImagerPowerOffICMedia", api.power_off) &&
      Find(m, "ImagerPowerUp" + s, api.power_up) && Find(m, "ImagerPowerDown" + s, api.power_down) &&
      Find(m, "RegisterVsyncNotification" + s, api.register_vsync) &&
      Find(m, "InitializeVsyncProcessing" + s, api.init_vsync) &&
      Find(m, "DeinitializeVsyncProcessing" + s, api.deinit_vsync) &&
      Find(m, "EnableVsyncProcessing" + s, api.enable_vsync) &&
      Find(m, "DisableVsyncProcessing" + s, api.disable_vsync) &&
      Find(m, "AllocatePhysicalScanSpace" + s, api.allocate) &&
      Find(m, "FreePhysicalScanSpace" + s, api.free_space) &&
      Find(m, "BindPhysicalMemoryToVirtualMemory" + s, api.bind) &&
      Find(m, "UnbindPhysicalMemoryFromVirtualMemory" + s, api.unbind) &&
      Find(m, "InitCapture" + s, api.init_capture) && Find(m, "IllumOn" + s, api.illum_on) &&
      Find(m, "IllumOff" + s, api.illum_off) && Find(m, "AimOn" + s, api.aim_on) &&
      Find(m, "AimOff" + s, api.aim_off);
  if (!ok && why) *why = m.name + " lacks an export the driver needs";
  return ok;
}

// Rounds the frame up to whole pages. A frame is 307200 bytes: exactly 75 pages of 4096, but 5
// pages of 65536, which makes 327680. Mapping and unmapping both use this size and have to agree.
std::size_t ViewBytes() {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (kFrameBytes + page - 1) / page * page;
}

class LayerSource : public FrameSource {
 public:
  explicit LayerSource(LayerModule module) : module_(std::move(module)) {}
  // Stop calls into the library, so it has to run before the library is unloaded.
  ~LayerSource() override {
    Stop();
    if (module_.release) module_.release();
  }

  // Calling it again while started changes nothing. Each flag or handle is set only once its step
  // has succeeded, so a failure halfway makes Stop undo just what was done.
  bool Start(std::string* why) override {
    if (started_) return true;
    if (!ResolveLayer(module_, api_, why)) return false;
    api_.revision();
    if (!api_.power_on(0)) return Fail(why, "the imager does not power on");
    powered_ = true;
    api_.register_vsync(&OnVsync);
    if (!api_.init_vsync()) return Fail(why, "vsync processing does not start");
    vsync_ = true;
    api_.enable_vsync();
    space_ = api_.allocate();
    if (space_ == 0) return Fail(why, "no scan space is free");
    // Reserved address space for the layer to bind the frame buffer into.
    void* view = ::mmap(nullptr, ViewBytes(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (view == MAP_FAILED) return Fail(why, "no address space for the frame view");
    // Stored only after the check: MAP_FAILED is not null, and Stop would try to unmap it.
    view_ = view;
    if (!api_.bind(space_, view_)) return Fail(why, "the frame buffer cannot be bound");
    bound_ = true;
    started_ = true;
    return true;
  }

  const GrayImage* Capture(bool illumination) override {
    if (!started_) return nullptr;
    // Lights that Lights(true) switched on are left alone; otherwise the end of this capture would
    // turn them off.
    const bool flash = illumination && !lights_;
    if (flash) api_.illum_on();
    auto& v = Vsyncs();
    api_.power_up();
    const GrayImage* frame = nullptr;
    if (api_.init_capture(space_) == 2) {
      // Counted from after the arming: at worst one frame later, never early.
      std::unique_lock g(v.lock);
      const std::uint64_t start = v.count;
      // Waiting releases the lock, which lets OnVsync count. With 41 calls at the start, the wait
      // ends at 43; if that takes longer than a second, the capture answers null.
      if (v.changed.wait_for(g, std::chrono::milliseconds(1000), [&] { return v.count >= start + 2; })) {
        std::memcpy(frame_.pixels.data(), view_, kFrameBytes);
        frame = &frame_;
      }
    }
    if (flash) api_.illum_off();
    return frame;
  }

  bool Lights(bool on) override {
    if (!started_) return false;
    lights_ = on;
    return on ? api_.illum_on() != 0 : api_.illum_off() != 0;
  }
  bool Aimer(bool on) override {
    if (!started_) return false;
    return on ? api_.aim_on() != 0 : api_.aim_off() != 0;
  }

  // Undoes Start in reverse: the view is unbound while its mapping and scan space still exist.
  // Each step is guarded and then cleared, so a second call, such as the destructor's, does
  // nothing.
  void Stop() override {
    if (bound_) api_.unbind(space_, view_);
    bound_ = false;
    if (view_) ::munmap(view_, ViewBytes());
    view_ = nullptr;
    if (space_) api_.free_space(space_);
    space_ = 0;
    if (vsync_) {
      api_.disable_vsync();
      api_.deinit_vsync();
    }
    vsync_ = false;
    if (powered_) api_.power_off();
    powered_ = false;
    started_ = false;
  }

  std::string Name() const override { return module_.name; }

 private:
  bool Fail(std::string* why, const char* text) {
    if (why) *why = module_.name + ": " + text;
    Stop();
    return false;
  }

  LayerModule module_;
  LayerApi api_;
  bool started_ = false, powered_ = false, vsync_ = false, bound_ = false, lights_ = false;
  // Zero means that no scan space is held.
  DWORD space_ = 0;
  void* view_ = nullptr;
  // Sized once for a full frame, which the copy in Capture relies on.
  GrayImage frame_{kFrameWidth, kFrameHeight};
};

}  // namespace

// The source takes over the module and calls its release when destroyed, even if it was never
// started.
std::unique_ptr<FrameSource> MakeLayerSource(LayerModule module) {
  return std::make_unique<LayerSource>(std::move(module));
}

}  // namespace ce::scan
