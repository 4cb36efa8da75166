// The live image stream: a thread of its own reads frames of 160 x 120 and
// draws them into the drawing area until the trigger is pressed again.
//
// The main thread sets the streaming flag before it starts the thread and
// keeps the thread's handle: a second press, however quick, finds the flag
// set and stops this stream instead of starting another on it, and a stop
// (the trigger, or the window closing) waits for the thread to finish its
// frame and stop the stream before anything else goes on.
#include <memory>
#include <new>

#include "ce/clock.h"
#include "ce/gdi.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "kxdemo.h"

namespace kxdemo {

namespace {

using namespace ce;

constexpr std::uint32_t kStreamSubsample = 4;
constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 120;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kFrameWidth) * kFrameHeight;  // 19200
constexpr int kFrameLeft = 40;
constexpr int kFrameTop = 80;

DWORD StreamingThread(HWND window) {
  DemoData& d = Demo();
  std::unique_ptr<std::uint8_t[]> frame(new (std::nothrow) std::uint8_t[kFrameBytes]());
  if (!frame) {
    d.streaming = false;
    ShowError(kStringNoMemory);
    return 0;
  }
  HPALETTE palette = CreateGrayPalette();
  std::uint32_t region[4] = {0, 0, 640, 480};
  KXImageStreamInit(kStreamSubsample, region, 0);
  KXImageStreamStart();
  HDC dc = GetDC(window);
  while (d.streaming) {
    std::uint32_t size = 0;
    KXImageStreamRead(frame.get(), &size);
    DrawGray8Image(dc, kFrameLeft, kFrameTop, kFrameWidth, DeliveredRows(size, kFrameWidth, kFrameHeight),
                   frame.get(), palette);
  }
  ReleaseDC(window, dc);
  KXImageStreamStop();
  DeleteObject(palette);
  return 1;
}

}  // namespace

void ToggleStreaming() {
  DemoData& d = Demo();
  if (d.streaming) {
    StopStreaming();
    return;
  }
  StopStreaming();  // a thread that ended by itself is waited for and let go
  d.streaming = true;
  d.stream_thread.reset(CreateThread([window = d.window] { return StreamingThread(window); }, 0, nullptr));
  if (!d.stream_thread) d.streaming = false;
}

void StopStreaming() {
  DemoData& d = Demo();
  d.streaming = false;
  if (!d.stream_thread) return;
  WaitForSingleObject(d.stream_thread.get(), INFINITE);
  d.stream_thread.reset();
}

}  // namespace kxdemo
