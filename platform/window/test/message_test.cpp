// Message queues: retrieval order, filters, sending across threads, timers
// on a manual clock, quit.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ce/clock.h"
#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/testing/counting_clock.h"
#include "ce/window.h"

namespace {

using namespace ce;

struct Seen {
  std::mutex m;
  std::vector<std::pair<UINT, WPARAM>> messages;
  std::vector<DWORD> threads;
  void Add(UINT msg, WPARAM wp, DWORD thread) {
    std::lock_guard g(m);
    messages.push_back({msg, wp});
    threads.push_back(thread);
  }
  std::vector<std::pair<UINT, WPARAM>> Take() {
    std::lock_guard g(m);
    auto out = messages;
    messages.clear();
    threads.clear();
    return out;
  }
};
Seen g_seen;

constexpr UINT kRecorded = WM_USER + 1;
constexpr UINT kAnswer = WM_USER + 2;
constexpr UINT kSendBack = WM_USER + 3;

HWND g_other;  // window of the other thread, for kSendBack

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kRecorded:
    case WM_TIMER:
    case WM_KEYDOWN:
      g_seen.Add(msg, wp, 0);
      return 0;
    case kAnswer:
      return static_cast<LRESULT>(wp * 2);
    case kSendBack:
      // Sends to the sender's thread while the sender waits for us.
      return SendMessage(g_other, kAnswer, wp + 1, 0) + 1;
    case WM_PAINT:
      g_seen.Add(msg, 0, 0);
      return DefWindowProc(hwnd, msg, wp, lp);
    default:
      return DefWindowProc(hwnd, msg, wp, lp);
  }
}

void RegisterRecording() {
  static bool done = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"Recording";
    return RegisterClass(&wc) != 0;
  }();
  ASSERT_TRUE(done);
}

HWND MakeWindow(DWORD style = 0) {
  RegisterRecording();
  return CreateWindowEx(0, u"Recording", u"rec", style, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

// Pumps everything that is ready now.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

TEST(Messages, PostedBeforeTimersAndPaintQuitAfterPosted) {
  auto clock = std::make_shared<ManualClock>(1000);
  SetClockForTest(clock);
  HWND w = MakeWindow(WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  Pump();
  g_seen.Take();
  SetTimer(w, 7, 100, nullptr);
  clock->Advance(150);
  InvalidateRect(w, nullptr, 1);
  PostMessage(w, kRecorded, 1, 0);
  PostMessage(w, kRecorded, 2, 0);
  PostQuitMessage(5);
  MSG m;
  std::vector<UINT> order;
  while (GetMessage(&m, nullptr, 0, 0)) {
    order.push_back(m.message);
    if (m.message == WM_TIMER) KillTimer(w, 7);
    DispatchMessage(&m);
    if (order.size() > 10) break;
  }
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
  // Posted messages come first (in order), then the quit message; paint and
  // timers are only made when nothing else waits.
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], kRecorded);
  EXPECT_EQ(order[1], kRecorded);
  EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessage(&m);
  EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 7u);
  KillTimer(w, 7);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(w);
  SetClockForTest(nullptr);
}

TEST(Messages, FilterByWindowAndRangeLeavesOthersQueued) {
  HWND a = MakeWindow(), b = MakeWindow();
  PostMessage(a, WM_HOTKEY, 1, 0);
  PostMessage(b, WM_HOTKEY, 2, 0);
  PostMessage(a, kRecorded, 3, 0);
  PostMessage(a, WM_HOTKEY, 4, 0);
  MSG m;
  // Remove every hot key queued for `a` (what a program does after handling one).
  int removed = 0;
  while (PeekMessage(&m, a, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) ++removed;
  EXPECT_EQ(removed, 2);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  // A message without window goes to the thread.
  PostMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(DispatchMessage(&m), 0);
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_FALSE(PostMessage(a, kRecorded, 0, 0));
}

TEST(Messages, SendAcrossThreadsIsHandledByTheOwnersLoop) {
  std::atomic<HWND> theirs{nullptr};
  std::atomic<DWORD> their_thread{0};
  std::thread owner([&] {
    HWND w = MakeWindow();
    their_thread = GetWindowThreadProcessId(w, nullptr);
    theirs = w;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    DestroyWindow(w);
  });
  while (!theirs) std::this_thread::yield();
  HWND mine = MakeWindow();
  g_other = mine;
  EXPECT_EQ(SendMessage(theirs, kAnswer, 21, 0), 42);
  // The owner sends back to us while we wait for it: we handle that inside
  // our own SendMessage, so neither thread blocks.
  EXPECT_EQ(SendMessage(theirs, kSendBack, 10, 0), 23);
  EXPECT_NE(their_thread.load(), GetWindowThreadProcessId(mine, nullptr));
  PostThreadMessage(their_thread, WM_QUIT, 0, 0);
  PostMessage(theirs, WM_NULL, 0, 0);
  // The quit message as a posted thread message ends the loop as well.
  owner.join();
  // The owner has gone: sending to its window answers 0 at once.
  EXPECT_EQ(SendMessage(theirs, kAnswer, 1, 0), 0);
  DestroyWindow(mine);
}

TEST(Messages, TimersFireOnTheOwnersThreadOnTheManualClock) {
  auto clock = std::make_shared<test::ReadCountingClock>(0);
  SetClockForTest(clock);
  std::atomic<HWND> theirs{nullptr};
  std::atomic<int> ticks{0};
  std::atomic<bool> wrong_thread{false};
  std::atomic<DWORD> owner_thread{0};
  static std::atomic<int>* s_ticks;
  static std::atomic<bool>* s_wrong;
  static std::atomic<DWORD>* s_owner;
  s_ticks = &ticks;
  s_wrong = &wrong_thread;
  s_owner = &owner_thread;
  std::thread owner([&] {
    HWND w = MakeWindow();
    owner_thread = GetWindowThreadProcessId(w, nullptr);
    theirs = w;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
      if (m.message == WM_TIMER) {
        if (GetWindowThreadProcessId(m.hwnd, nullptr) != *s_owner) *s_wrong = true;
        ++*s_ticks;
      }
      DispatchMessage(&m);
    }
    DestroyWindow(w);
  });
  while (!theirs) std::this_thread::yield();
  // Another thread arms the timer on the owner's window (as a transport
  // arms its time-out on the dialog).
  EXPECT_EQ(SetTimer(theirs, 1, 500, nullptr), 1u);
  EXPECT_TRUE(clock->ReadAgain("the owner looks at its timer"));
  EXPECT_EQ(ticks.load(), 0);
  clock->Advance(499);
  EXPECT_TRUE(clock->ReadAgain("the owner looks at the new time"));
  EXPECT_EQ(ticks.load(), 0);
  clock->Advance(1);
  EXPECT_TRUE(test::WaitUntil([&] { return ticks.load() > 0; }, "the timer ticks"));
  EXPECT_EQ(ticks.load(), 1);
  // Missed periods do not pile up: one tick however far the clock jumps.
  clock->Advance(5000);
  EXPECT_TRUE(test::WaitUntil([&] { return ticks.load() > 1; }, "the timer ticks again"));
  EXPECT_TRUE(clock->ReadAgain("the owner looks at the time after the tick"));
  EXPECT_EQ(ticks.load(), 2);
  EXPECT_TRUE(KillTimer(theirs, 1));
  EXPECT_FALSE(KillTimer(theirs, 1));
  clock->Advance(5000);
  EXPECT_TRUE(clock->ReadAgain("the owner looks at the time with the timer gone"));
  EXPECT_EQ(ticks.load(), 2);
  EXPECT_FALSE(wrong_thread.load());
  PostMessage(theirs, WM_CLOSE, 0, 0);
  PostThreadMessage(owner_thread, WM_QUIT, 0, 0);
  owner.join();
  SetClockForTest(nullptr);
}

TEST(Messages, TimerWithoutWindowGetsItsOwnIdAndCallsItsProcedure) {
  auto clock = std::make_shared<ManualClock>(0);
  SetClockForTest(clock);
  static int calls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  EXPECT_NE(id, 0u);
  clock->Advance(10);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, id);
  EXPECT_EQ(m.hwnd, nullptr);
  DispatchMessage(&m);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(KillTimer(nullptr, id));
  SetClockForTest(nullptr);
}

}  // namespace
