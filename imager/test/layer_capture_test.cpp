// Capture memory, DMA and the vsync thread, with the sensor stepped frame by
// frame: the descriptor chains, numbered rows arriving whole in the bound
// view, the row count, the waits for a frame boundary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "ce/interrupts.h"
#include "ce/testing/wait_until.h"
#include "ce/virtual_memory.h"
#include "layer_fixture.h"

namespace {

using imager::testing::LayerFixture;
using ce::BOOL;
using ce::BYTE;
using ce::DWORD;

constexpr DWORD kFrameBytes = 640 * 480;

struct Descriptor {
  DWORD next, source, target, command;
  bool operator==(const Descriptor&) const = default;
};

// A view of a range of the board's capture RAM.
struct RamView {
  RamView(DWORD address, DWORD bytes) : bytes(bytes) {
    at = ce::VirtualAlloc(nullptr, bytes, ce::MEM_RESERVE, ce::PAGE_NOACCESS);
    ok = at && ce::VirtualCopy(at, reinterpret_cast<void*>(std::uintptr_t{address}), bytes, ce::PAGE_READWRITE);
  }
  ~RamView() {
    if (at) ce::VirtualFree(at, 0, ce::MEM_RELEASE);
  }
  const BYTE* data() const { return static_cast<const BYTE*>(at); }
  void* at = nullptr;
  DWORD bytes;
  bool ok = false;
};

// A layer started as the engine driver starts it, with the sensor stepped
// and clocking out numbered lines.
struct SteppedLayer {
  explicit SteppedLayer(const char* library, const char* sensor) : f(library, sensor) {
    ce::board::SetImagerStepping(*f.board, true);
    ce::board::SetImagerTestPattern(*f.board, true);
  }
  bool Start() {
    return f.Revision() == 2 && f.PowerOn(0) && f.Call("InitializeVsyncProcessing") &&
           f.Call("EnableVsyncProcessing");
  }
  // One frame of the sensor; true once its vsync interrupt has been handled.
  bool Frame() {
    if (!ce::board::StepImagerFrame(*f.board)) return false;
    return ce::test::WaitUntil(
        [&] { return !ce::InterruptInService(35) && !f.Board().vsync_latched; }, "the vsync is handled");
  }
  // Frame number of each row of a frame buffer view; -1 for a row whose
  // number is wrong.
  static std::vector<long> RowFrames(const BYTE* view) {
    std::vector<long> frames;
    for (int row = 0; row < 480; ++row) {
      const BYTE* r = view + 640 * row;
      std::uint32_t frame = 0;
      std::memcpy(&frame, r, 4);
      const int line = r[4] | (r[5] << 8);
      bool rest = true;
      for (int x = 6; x < 640; ++x) rest = rest && r[x] == static_cast<BYTE>((row + frame) & 0xFF);
      frames.push_back(line == row && rest ? static_cast<long>(frame) : -1);
    }
    return frames;
  }
  LayerFixture f;
};

// Gives vsyncs until a wait running on another thread has ended (it ends at
// the first vsync after it began waiting). Vsyncs given before that thread
// came to its wait (a busy machine may start it late) release nothing, so
// the vsyncs go on, each after a moment for the thread, until the wait ends.
template <class Future>
bool StepUntilReady(SteppedLayer& l, Future& f) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    if (f.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) return true;
    // No frame once the sensor is down: what is awaited is then on its way
    // back (the waiting thread may still be returning).
    if (!l.Frame()) return f.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  }
  return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
}

TEST(LayerCapture, DescriptorChainsRingOverBothFrameBuffers) {
  LayerFixture f("snsmt9v022hw", "mt9v022");
  ASSERT_EQ(f.Revision(), 2);
  RamView chains(0xA1EBC000, 0x8000);
  ASSERT_TRUE(chains.ok);
  auto at = [&](DWORD chain, int index) {
    Descriptor d;
    std::memcpy(&d, chains.data() + (chain - 0xA1EBC000) + 16 * index, sizeof d);
    return d;
  };
  // The golden descriptors: both lines of the first two and the last line.
  EXPECT_EQ(at(0xA1EBC000, 0), (Descriptor{0xA1EBC010, 0x10001000, 0xA1E26000, 0xE0030020}));
  EXPECT_EQ(at(0xA1EBC000, 1), (Descriptor{0xA1EBC020, 0x10001020, 0xA1E26020, 0xC0030260}));
  EXPECT_EQ(at(0xA1EBC000, 2), (Descriptor{0xA1EBC030, 0x10001800, 0xA1E26280, 0xE0030020}));
  EXPECT_EQ(at(0xA1EBC000, 3), (Descriptor{0xA1EBC040, 0x10001820, 0xA1E262A0, 0xC0030260}));
  EXPECT_EQ(at(0xA1EBC000, 958), (Descriptor{0xA1EBFBF0, 0x10001800, 0xA1E70D80, 0xE0030020}));
  EXPECT_EQ(at(0xA1EBC000, 959), (Descriptor{0xA1EBC000, 0x10001820, 0xA1E70DA0, 0xC0030260}));
  EXPECT_EQ(at(0xA1EBFC00, 0), (Descriptor{0xA1EBFC10, 0x10001000, 0xA1E71000, 0xE0030020}));
  EXPECT_EQ(at(0xA1EBFC00, 959), (Descriptor{0xA1EBFC00, 0x10001820, 0xA1EBBDA0, 0xC0030260}));
}

TEST(LayerCapture, NumberedRowsArriveWholeInTheBoundViewOfEitherSpace) {
  for (const auto& [library, sensor] : {std::pair{"snsmt9v022hw", "mt9v022"}, std::pair{"SNSICMediaHW", "icmedia"}}) {
    SteppedLayer l(library, sensor);
    ASSERT_TRUE(l.Start()) << library;
    auto allocate = l.f.Export<DWORD (*)()>("AllocatePhysicalScanSpace");
    auto bind = l.f.Export<BOOL (*)(DWORD, void*)>("BindPhysicalMemoryToVirtualMemory");
    auto unbind = l.f.Export<BOOL (*)(DWORD, void*)>("UnbindPhysicalMemoryFromVirtualMemory");
    auto arm = l.f.Export<DWORD (*)(DWORD)>("InitCapture");
    auto rows = l.f.Export<DWORD (*)()>("GetNumberOfValidRows");
    void* view[3] = {};
    for (DWORD space = 1; space <= 2; ++space) {
      ASSERT_EQ(allocate(), space);
      view[space] = ce::VirtualAlloc(nullptr, kFrameBytes, ce::MEM_RESERVE, ce::PAGE_NOACCESS);
      ASSERT_TRUE(bind(space, view[space]));
    }
    EXPECT_FALSE(bind(3, view[1]));
    EXPECT_EQ(arm(0), 0u);
    ASSERT_TRUE(l.f.Call("ImagerPowerUp"));
    ASSERT_TRUE(l.Frame());  // the sensor's first vsync after power-up

    // Space 1 armed: its transfer starts at the next vsync and the frame
    // after it lands whole.
    ASSERT_EQ(arm(1), 2u);
    EXPECT_EQ(arm(2), 0u);  // one capture armed at a time
    ASSERT_TRUE(l.Frame());
    const std::uint64_t first = ce::board::ImagerFrames(*l.f.board);
    ASSERT_TRUE(ce::board::StepImagerLines(*l.f.board, 100));
    EXPECT_EQ(rows(), 100u);
    ASSERT_TRUE(l.Frame());
    EXPECT_EQ(SteppedLayer::RowFrames(static_cast<BYTE*>(view[1])), std::vector<long>(480, long(first)));
    EXPECT_EQ(rows(), 0u);

    // Space 2 armed while space 1 fills again: each keeps a whole frame.
    ASSERT_EQ(arm(2), 2u);
    ASSERT_TRUE(l.Frame());  // space 1 holds frame first + 1, space 2 starts
    ASSERT_TRUE(l.Frame());
    EXPECT_EQ(SteppedLayer::RowFrames(static_cast<BYTE*>(view[1])), std::vector<long>(480, long(first + 1)));
    EXPECT_EQ(SteppedLayer::RowFrames(static_cast<BYTE*>(view[2])), std::vector<long>(480, long(first + 2)));
    EXPECT_EQ(l.f.Board().frames_captured, 3u);

    for (DWORD space = 1; space <= 2; ++space) {
      EXPECT_TRUE(unbind(space, view[space]));
      ce::VirtualFree(view[space], 0, ce::MEM_RELEASE);
    }
  }
}

TEST(LayerCapture, AStalledChannelIsRecoveredIntoTheArmedSpace) {
  SteppedLayer l("snsmt9v022hw", "mt9v022");
  ASSERT_TRUE(l.Start());
  ASSERT_EQ(l.f.Export<DWORD (*)()>("AllocatePhysicalScanSpace")(), 1u);
  ASSERT_EQ(l.f.Export<DWORD (*)()>("AllocatePhysicalScanSpace")(), 2u);
  ASSERT_TRUE(l.f.Call("ImagerPowerUp"));
  ASSERT_TRUE(l.Frame());
  ASSERT_EQ(l.f.Export<DWORD (*)(DWORD)>("InitCapture")(2), 2u);
  ASSERT_TRUE(l.Frame());
  // The channel stops in the middle of the frame while lines keep coming.
  constexpr DWORD kDcsr = 0xA6200000, kDtadr = 0xA6200208;
  ASSERT_TRUE(ce::board::StepImagerLines(*l.f.board, 10));
  l.f.SetRegister(kDcsr, 0);
  ASSERT_TRUE(ce::board::StepImagerLines(*l.f.board, 1));
  EXPECT_TRUE(l.f.Register(kDcsr) & 0x100) << "a request is pending";
  ASSERT_TRUE(l.Frame());
  // The vsync thread ran one burst into scan space 2's buffer.
  EXPECT_EQ(l.f.Register(kDtadr), 0xA1E71000u);
  EXPECT_EQ(l.f.Register(kDcsr) & 0x104, 0x4u) << "the burst ended, the request served";
}

TEST(LayerCapture, TimedOutWaitsLeaveNoSignalForTheNextWaiter) {
  SteppedLayer l("snsmt9v022hw", "mt9v022");
  ASSERT_TRUE(l.Start());
  ASSERT_TRUE(l.f.Call("ImagerPowerUp"));
  // No vsync comes: the wait ends after its second.
  EXPECT_FALSE(l.f.Call("WaitForVsync"));
  ASSERT_TRUE(l.Frame());
  EXPECT_FALSE(l.f.Call("WaitForVsync")) << "a signal was left from the timed-out wait";

  // A vsync that comes while the wait runs releases it at the boundary.
  auto waiter = std::async(std::launch::async, [&] { return l.f.Call("WaitForVsync"); });
  EXPECT_TRUE(StepUntilReady(l, waiter));
  EXPECT_TRUE(waiter.get());
}

TEST(LayerCapture, ASynchronizedPowerDownIsDoneWhenItReturns) {
  for (const auto& [library, sensor] : {std::pair{"snsmt9v022hw", "mt9v022"}, std::pair{"SNSICMediaHW", "icmedia"}}) {
    SteppedLayer l(library, sensor);
    ASSERT_TRUE(l.Start());
    ASSERT_TRUE(l.f.Call("ImagerPowerUp"));
    ASSERT_TRUE(l.Frame());
    auto down = std::async(std::launch::async, [&] {
      const BOOL r = l.f.Call("SynchronizedPowerDown");
      // Told only once the sensor is down.
      return std::pair{r, l.f.Export<DWORD (*)()>("ImagerIsPowered")()};
    });
    ASSERT_TRUE(StepUntilReady(l, down));
    const auto [result, powered] = down.get();
    EXPECT_TRUE(result) << library;
    EXPECT_EQ(powered, 0u) << library;
    // Without vsyncs it powers down by itself after its second.
    ASSERT_TRUE(l.f.Call("ImagerPowerUp"));
    EXPECT_FALSE(l.f.Call("SynchronizedPowerDown"));
    EXPECT_EQ(l.f.Export<DWORD (*)()>("ImagerIsPowered")(), 0u);
  }
}

// What the vsync callback of the test below waits for.
std::promise<void> g_in_callback;
std::shared_future<void> g_release_callback;

TEST(LayerCapture, AStopAskedWhileACallbackRunsEndsTheThread) {
  SteppedLayer l("snsmt9v022hw", "mt9v022");
  ASSERT_TRUE(l.Start());
  ASSERT_TRUE(l.f.Call("ImagerPowerUp"));
  std::promise<void> release;
  g_in_callback = std::promise<void>();
  g_release_callback = release.get_future().share();
  auto in_callback = g_in_callback.get_future();
  static std::atomic<bool> once;
  once = false;
  ASSERT_TRUE(l.f.Export<BOOL (*)(void (*)())>("RegisterVsyncNotification")([] {
    if (once.exchange(true)) return;
    g_in_callback.set_value();
    g_release_callback.wait();
  }));
  ASSERT_TRUE(ce::board::StepImagerFrame(*l.f.board));
  ASSERT_EQ(in_callback.wait_for(std::chrono::seconds(20)), std::future_status::ready);

  // The stop comes while the callback runs; the layer says so on its error
  // output once it has asked the thread to end and waits for the callback.
  std::fflush(stderr);
  const int saved = ::dup(2);
  const std::string log = ::testing::TempDir() + "vsync-stop.log";
  const int to = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(to, 0);
  ::dup2(to, 2);
  auto stop = std::async(std::launch::async, [&] { return l.f.Call("DeinitializeVsyncProcessing"); });
  const bool told = ce::test::WaitUntil(
      [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {}).find("still in a callback") != std::string::npos;
      },
      "the stop waits for the callback");
  ::dup2(saved, 2);
  ::close(saved);
  ::close(to);
  release.set_value();
  ASSERT_TRUE(told);
  ASSERT_EQ(stop.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the thread never ended";
  EXPECT_TRUE(stop.get());
}

TEST(LayerCapture, VsyncProcessingStartsAgainAfterItStopped) {
  LayerFixture f("SNSICMediaHW", "icmedia");
  ASSERT_EQ(f.Revision(), 2);
  ASSERT_TRUE(f.PowerOn(0));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(f.Call("InitializeVsyncProcessing")) << i;
    EXPECT_FALSE(f.Call("InitializeVsyncProcessing")) << "already running";
    ASSERT_TRUE(f.Call("DeinitializeVsyncProcessing"));
    EXPECT_EQ(f.Board().vsync_enabled, 0u);
  }
}

}  // namespace
