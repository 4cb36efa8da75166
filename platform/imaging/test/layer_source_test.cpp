// The driver's capture path through an imager hardware layer, against a
// stand-in layer that keeps the board's part: a vsync every few milliseconds
// and a frame transfer of the scene into the bound memory.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "ce/last_error.h"
#include "ce/picture.h"
#include "ce/scene.h"
#include "scan_device.h"
#include "ce/testing/temp_terminal.h"

namespace {

using ce::BOOL;
using ce::DWORD;

struct FakeLayer {
  std::mutex lock;
  std::filesystem::path hardware;
  void (*callback)() = nullptr;
  std::thread vsync;
  std::atomic<bool> running{false};
  bool enabled = false, powered = false, illum = false, aim = false;
  int illum_switches = 0;
  DWORD allocated = 0;
  void* bound = nullptr;
  bool armed = false, transferring = false;
  std::vector<std::string> calls;
  void Call(const char* name) {
    std::lock_guard g(lock);
    calls.push_back(name);
  }
};
// The layer's functions take no context argument, so they reach their state through this pointer.
// It must be set before the device opens the layer and stay valid until the vsync thread is
// joined.
FakeLayer* g_layer = nullptr;

// Body of the vsync thread: each pass finishes a running transfer, starts an armed one and then
// notifies the driver.
void Tick() {
  ce::SceneView view(g_layer->hardware);
  while (g_layer->running) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    void (*cb)() = nullptr;
    {
      std::lock_guard g(g_layer->lock);
      // This stands before the armed test so that a capture needs two ticks; in the other order it
      // would start and finish within one.
      if (g_layer->transferring && g_layer->bound) {
        std::memcpy(g_layer->bound, view.Current().pixels.data(), ce::kFrameBytes);
        g_layer->transferring = false;
      }
      if (g_layer->armed) {
        g_layer->armed = false;
        g_layer->transferring = true;
      }
      // Copied under the lock but called outside it: a callback that calls InitCapture or Disable
      // takes the same non-recursive mutex and would deadlock.
      if (g_layer->enabled) cb = g_layer->callback;
    }
    if (cb) cb();
  }
}

int Revision() { return g_layer->Call("revision"), 2; }
// The comma expression logs the call, sets the state and yields 1. A kind other than 0 also yields
// 1 but leaves powered false.
BOOL PowerOn(DWORD kind) { return g_layer->Call("power-on"), g_layer->powered = kind == 0, 1; }
BOOL PowerOff() { return g_layer->Call("power-off"), g_layer->powered = false, 1; }
BOOL PowerUp() { return 1; }
BOOL PowerDown() { return 1; }
BOOL Register(void (*cb)()) { return g_layer->callback = cb, 1; }
BOOL InitVsync() {
  g_layer->Call("init-vsync");
  // Set before the thread starts, or Tick could find it false and return at once.
  g_layer->running = true;
  g_layer->vsync = std::thread(Tick);
  return 1;
}
BOOL DeinitVsync() {
  g_layer->Call("deinit-vsync");
  g_layer->running = false;
  // The last tick may still need the lock, so the join is done without holding it.
  if (g_layer->vsync.joinable()) g_layer->vsync.join();
  return 1;
}
BOOL Enable() {
  std::lock_guard g(g_layer->lock);
  g_layer->enabled = true;
  return 1;
}
BOOL Disable() {
  std::lock_guard g(g_layer->lock);
  g_layer->enabled = false;
  return 1;
}
// There is one space, with handle 1; a second request gets 0 until Free takes the handle back.
DWORD Allocate() { return g_layer->allocated ? 0 : (g_layer->allocated = 1); }
BOOL Free(DWORD space) { return g_layer->Call("free"), space == g_layer->allocated ? (g_layer->allocated = 0, 1) : 0; }
BOOL Bind(DWORD space, void* address) {
  if (space != g_layer->allocated) return 0;
  // The pages are opened before bound is set, so a tick cannot copy into memory that is still
  // closed. mprotect needs a page-aligned address.
  if (::mprotect(address, ce::kFrameBytes, PROT_READ | PROT_WRITE) != 0) return 0;
  std::lock_guard g(g_layer->lock);
  g_layer->bound = address;
  return 1;
}
BOOL Unbind(DWORD, void* address) {
  g_layer->Call("unbind");
  std::lock_guard g(g_layer->lock);
  // Clearing bound and closing the pages happen under one lock, so no tick copies in between; a
  // later touch of the memory faults.
  g_layer->bound = nullptr;
  return ::mprotect(address, ce::kFrameBytes, PROT_NONE) == 0;
}
DWORD InitCapture(DWORD space) {
  std::lock_guard g(g_layer->lock);
  // A capture is refused with 0 for an unknown space or while an earlier one still waits for its
  // tick.
  if (space != g_layer->allocated || g_layer->armed) return 0;
  g_layer->armed = true;
  return 2;
}
BOOL IllumOn() { return ++g_layer->illum_switches, g_layer->illum = true, 1; }
BOOL IllumOff() { return g_layer->illum = false, 1; }
BOOL AimOn() { return g_layer->aim = true, 1; }
BOOL AimOff() { return g_layer->aim = false, 1; }

std::optional<ce::scan::LayerModule> OpenFake(const std::string& library) {
  if (library != "SNSICMediaHW") return std::nullopt;
  static const std::map<std::string, void*> exports = {
      {"GetHardwareDllRevisionICMedia", reinterpret_cast<void*>(&Revision)},
      {"ImagerPowerOnICMedia", reinterpret_cast<void*>(&PowerOn)},
      {"ImagerPowerOffICMedia", reinterpret_cast<void*>(&PowerOff)},
      {"ImagerPowerUpICMedia", reinterpret_cast<void*>(&PowerUp)},
      {"ImagerPowerDownICMedia", reinterpret_cast<void*>(&PowerDown)},
      {"RegisterVsyncNotificationICMedia", reinterpret_cast<void*>(&Register)},
      {"InitializeVsyncProcessingICMedia", reinterpret_cast<void*>(&InitVsync)},
      {"DeinitializeVsyncProcessingICMedia", reinterpret_cast<void*>(&DeinitVsync)},
      {"EnableVsyncProcessingICMedia", reinterpret_cast<void*>(&Enable)},
      {"DisableVsyncProcessingICMedia", reinterpret_cast<void*>(&Disable)},
      {"AllocatePhysicalScanSpaceICMedia", reinterpret_cast<void*>(&Allocate)},
      {"FreePhysicalScanSpaceICMedia", reinterpret_cast<void*>(&Free)},
      {"BindPhysicalMemoryToVirtualMemoryICMedia", reinterpret_cast<void*>(&Bind)},
      {"UnbindPhysicalMemoryFromVirtualMemoryICMedia", reinterpret_cast<void*>(&Unbind)},
      {"InitCaptureICMedia", reinterpret_cast<void*>(&InitCapture)},
      {"IllumOnICMedia", reinterpret_cast<void*>(&IllumOn)},
      {"IllumOffICMedia", reinterpret_cast<void*>(&IllumOff)},
      {"AimOnICMedia", reinterpret_cast<void*>(&AimOn)},
      {"AimOffICMedia", reinterpret_cast<void*>(&AimOff)},
  };
  ce::scan::LayerModule m;
  m.name = library;
  // Needs no capture because exports is static. An unknown name gives a null pointer.
  m.resolve = [](const std::string& name) -> void* {
    auto it = exports.find(name);
    return it == exports.end() ? nullptr : it->second;
  };
  m.release = [] { g_layer->Call("release"); };
  return m;
}

TEST(ScanEngineLayer, FramesArriveThroughTheLayersCapturePath) {
  ce::test::TempTerminal t;
  t.SetConf("imager.sensor", "icmedia");
  FakeLayer layer;
  layer.hardware = t.Root() / "hardware";
  g_layer = &layer;
  const auto pic = t.Root() / "pic.pgm";
  // The temporary stream is closed at the end of this statement, so the file is complete when
  // PutScene loads it.
  std::ofstream(pic, std::ios::binary) << ce::EncodePgm(ce::GrayImage(40, 40, 33));
  // (a frame of one gray: the picture and what surrounds it)
  std::string error;
  ASSERT_TRUE(ce::PutScene(t.Root() / "hardware", {pic}, &error)) << error;
  {
    // The device lives in an inner block so that its shutdown is over before the call list is
    // examined.
    ce::scan::ScanDevice device(t.Root(), OpenFake);
    ce::scan::ScanOpen* open = device.Open();
    ce::scan::ScanEngineInfo info{};
    DWORD returned = 0;
    ASSERT_TRUE(device.IoControl(open, ce::scan::IOCTL_SCN_CONNECT, nullptr, 0, &info, sizeof info, &returned));
    EXPECT_STREQ(info.source, "SNSICMediaHW");
    EXPECT_TRUE(layer.powered);

    auto store = ce::scan::FrameStore::Open(t.Root() / "run");
    for (int i = 0; i < 2; ++i) {
      ce::scan::ScanCaptureRequest request{1, 0};
      ce::scan::ScanFrameTicket ticket{};
      ASSERT_TRUE(device.IoControl(open, ce::scan::IOCTL_SCN_CAPTURE, &request, sizeof request, &ticket,
                                   sizeof ticket, &returned));
      ce::GrayImage frame;
      ASSERT_TRUE(store->Read(ticket.sequence, &frame));
      // A fresh SceneView reads the same scene file the Tick thread copied from, so the pixels
      // must match exactly.
      EXPECT_EQ(frame.pixels, ce::SceneView(t.Root() / "hardware").Current().pixels);
    }
    EXPECT_EQ(layer.illum_switches, 2);  // a flash for each frame
    EXPECT_FALSE(layer.illum);

    DWORD on = 1;
    ASSERT_TRUE(device.IoControl(open, ce::scan::IOCTL_SCN_AIMER, &on, 4, nullptr, 0, &returned));
    EXPECT_TRUE(layer.aim);
    device.Close(open);  // the aimer goes off with its open
    EXPECT_FALSE(layer.aim);
  }
  // The device stopped the layer in the reverse order of its start.
  const std::vector<std::string> tail(layer.calls.end() - 5, layer.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"unbind", "free", "deinit-vsync", "power-off", "release"}));
  g_layer = nullptr;
}

}  // namespace
