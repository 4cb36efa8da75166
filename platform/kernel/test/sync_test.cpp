// Mutexes, events, mappings and waits within one process (the cross-process
// cases are in the process service's tests).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "ce/clock.h"
#include "ce/last_error.h"
#include "ce/sync.h"
#include "ce/testing/counting_clock.h"
#include "ce/thread.h"

namespace {

using ce::UniqueHandle;

// Runs `fn` on a thread of the platform and gives its handle.
UniqueHandle Spawn(ce::ThreadProc fn) { return UniqueHandle(ce::CreateThread(std::move(fn), 0, nullptr)); }

// A spawned lambda hands its result out as the thread's exit code, so this joins the thread and
// reads it. The wait comes first because a running thread would report STILL_ACTIVE in place of
// its result.
ce::DWORD ExitCodeOf(const UniqueHandle& thread) {
  EXPECT_EQ(ce::WaitForSingleObject(thread.get(), 60000), ce::WAIT_OBJECT_0);
  ce::DWORD code = 0;
  EXPECT_TRUE(ce::GetExitCodeThread(thread.get(), &code));
  return code;
}

// Creating the mutex with 1 already gives this thread one count, and the wait adds a second. Two
// releases are therefore needed before another thread can take it.
TEST(Mutex, OwnedRecursivelyByOneThreadAtATime) {
  UniqueHandle m(ce::CreateMutex(1, u""));
  ASSERT_TRUE(m);
  EXPECT_EQ(ce::WaitForSingleObject(m.get(), 0), ce::WAIT_OBJECT_0);  // count 2
  auto other = Spawn([&] { return ce::WaitForSingleObject(m.get(), 0); });
  EXPECT_EQ(ExitCodeOf(other), ce::WAIT_TIMEOUT);
  // The error is read inside the lambda, on the thread whose release failed, and carried out as
  // the exit code.
  auto stranger = Spawn([&] { return ce::ReleaseMutex(m.get()) ? 0 : ce::GetLastError(); });
  EXPECT_EQ(ExitCodeOf(stranger), ce::ERROR_NOT_OWNER);
  EXPECT_TRUE(ce::ReleaseMutex(m.get()));
  // One release brings the count from 2 to 1, so the mutex is still owned here and a new thread
  // must time out.
  auto still = Spawn([&] { return ce::WaitForSingleObject(m.get(), 0); });
  EXPECT_EQ(ExitCodeOf(still), ce::WAIT_TIMEOUT);
  EXPECT_TRUE(ce::ReleaseMutex(m.get()));
  // The result is kept while the mutex is released. A thread that returned still owning it would
  // leave it abandoned.
  auto now = Spawn([&] {
    ce::DWORD r = ce::WaitForSingleObject(m.get(), 0);
    ce::ReleaseMutex(m.get());
    return r;
  });
  EXPECT_EQ(ExitCodeOf(now), ce::WAIT_OBJECT_0);
}

// The owner returns without releasing. The next wait reports WAIT_ABANDONED but still grants
// ownership, which is why the release after it succeeds.
TEST(Mutex, AbandonedWhenTheOwningThreadEnds) {
  UniqueHandle m(ce::CreateMutex(0, u"sync-test-abandon"));
  auto owner = Spawn([&] { return ce::WaitForSingleObject(m.get(), 0); });
  EXPECT_EQ(ExitCodeOf(owner), ce::WAIT_OBJECT_0);
  EXPECT_EQ(ce::WaitForSingleObject(m.get(), 60000), ce::WAIT_ABANDONED);
  EXPECT_TRUE(ce::ReleaseMutex(m.get()));
  EXPECT_EQ(ce::WaitForSingleObject(m.get(), 0), ce::WAIT_OBJECT_0);  // abandonment is told once
  EXPECT_TRUE(ce::ReleaseMutex(m.get()));
}

TEST(NamedObjects, CreatedOnceOpenedByTheRestGoneWithTheLastHandle) {
  UniqueHandle first(ce::CreateEvent(1, 0, u"sync-test-event"));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_SUCCESS);
  UniqueHandle second(ce::CreateEvent(0, 1, u"sync-test-event"));  // its arguments are ignored
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_ALREADY_EXISTS);
  // The second call asked for an auto-reset event that starts set. A time-out here shows that the
  // existing event's unset state was kept, and the two successful waits below show that it stayed
  // manual-reset.
  EXPECT_EQ(ce::WaitForSingleObject(second.get(), 0), ce::WAIT_TIMEOUT);
  ASSERT_TRUE(ce::SetEvent(first.get()));
  EXPECT_EQ(ce::WaitForSingleObject(second.get(), 0), ce::WAIT_OBJECT_0);
  EXPECT_EQ(ce::WaitForSingleObject(second.get(), 0), ce::WAIT_OBJECT_0);  // manual: stays set

  EXPECT_EQ(ce::CreateMutex(0, u"sync-test-event"), nullptr);  // the name is an event's
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_HANDLE);
  EXPECT_EQ(ce::OpenMutex(u"sync-test-event"), nullptr);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_HANDLE);
  EXPECT_EQ(ce::OpenEvent(u"Sync-Test-Event"), nullptr);  // names are exact
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_FILE_NOT_FOUND);

  // Three handles now refer to the event. The name must outlast the first two resets and vanish
  // with the third, so the open after them finds nothing.
  UniqueHandle opened(ce::OpenEvent(u"sync-test-event"));
  EXPECT_TRUE(opened);
  first.reset();
  second.reset();
  opened.reset();
  EXPECT_EQ(ce::OpenEvent(u"sync-test-event"), nullptr);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ce::CreateEvent(0, 0, std::u16string(261, u'x')), nullptr);
}

// The event starts set, and the first wait uses that signal up, so the second times out. The loop
// then pulses a waiting thread with both kinds of event.
TEST(Event, AutoResetReleasesOneWaiterAndPulseLeavesItReset) {
  UniqueHandle e(ce::CreateEvent(0, 1, u""));
  EXPECT_EQ(ce::WaitForSingleObject(e.get(), 0), ce::WAIT_OBJECT_0);
  EXPECT_EQ(ce::WaitForSingleObject(e.get(), 0), ce::WAIT_TIMEOUT);

  EXPECT_TRUE(ce::PulseEvent(e.get()));  // nobody waits: nothing happens
  EXPECT_EQ(ce::WaitForSingleObject(e.get(), 0), ce::WAIT_TIMEOUT);

  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    UniqueHandle ev(ce::CreateEvent(manual, 0, u""));
    auto waiter = Spawn([&] { return ce::WaitForSingleObject(ev.get(), ce::INFINITE); });
    // The pulse must find the waiter inside its wait: pulse until it is released.
    while (ce::WaitForSingleObject(waiter.get(), 0) == ce::WAIT_TIMEOUT) {
      // A pulse sent before the waiter is inside its wait is lost, so one call would not be
      // enough. SetEvent would end the race but leave a manual event set, failing the last check.
      ce::PulseEvent(ev.get());
      // Waiting on the thread's handle instead of sleeping ends the pause as soon as the waiter
      // finishes.
      ce::WaitForSingleObject(waiter.get(), 5);
    }
    EXPECT_EQ(ExitCodeOf(waiter), ce::WAIT_OBJECT_0);
    EXPECT_EQ(ce::WaitForSingleObject(ev.get(), 0), ce::WAIT_TIMEOUT);
  }
}

TEST(WaitForMultiple, AnyGivesTheFirstSignalledAndAllTakesNothingUntilAll) {
  UniqueHandle a(ce::CreateEvent(0, 0, u""));
  UniqueHandle b(ce::CreateEvent(0, 1, u""));
  UniqueHandle m(ce::CreateMutex(0, u""));
  ce::HANDLE any[] = {a.get(), b.get(), m.get()};
  // Both b (index 1) and the mutex (index 2) are ready, and the lower index wins. Only b is
  // consumed, so the next wait, over a and b alone, finds nothing.
  EXPECT_EQ(ce::WaitForMultipleObjects(3, any, 0, 0), ce::WAIT_OBJECT_0 + 1);  // takes b
  EXPECT_EQ(ce::WaitForMultipleObjects(2, any, 0, 0), ce::WAIT_TIMEOUT);
  EXPECT_EQ(ce::WaitForMultipleObjects(3, any, 0, 0), ce::WAIT_OBJECT_0 + 2);  // the mutex
  ce::ReleaseMutex(m.get());

  ce::SetEvent(b.get());
  ce::HANDLE all[] = {a.get(), b.get(), m.get()};
  // a is unset, so this wait fails as a whole. The wait on b below proves that its signal was not
  // taken, but uses it up, so b is set again.
  EXPECT_EQ(ce::WaitForMultipleObjects(3, all, 1, 0), ce::WAIT_TIMEOUT);
  EXPECT_EQ(ce::WaitForSingleObject(b.get(), 0), ce::WAIT_OBJECT_0);  // b was left set
  ce::SetEvent(b.get());
  // The setter may run before or after the wait begins. Either order works, because an auto-reset
  // event stays set until a wait takes it.
  auto setter = Spawn([&] { return ce::SetEvent(a.get()) ? 0u : 1u; });
  EXPECT_EQ(ce::WaitForMultipleObjects(3, all, 1, 60000), ce::WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(setter), 0u);
  EXPECT_EQ(ce::WaitForMultipleObjects(2, all, 0, 0), ce::WAIT_TIMEOUT);  // both taken
  EXPECT_TRUE(ce::ReleaseMutex(m.get()));                                  // and the mutex owned

  // Waiting for all of a list that names one handle twice is refused, as is a count of 0.
  ce::HANDLE twice[] = {a.get(), a.get()};
  EXPECT_EQ(ce::WaitForMultipleObjects(2, twice, 1, 0), ce::WAIT_FAILED);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ce::WaitForMultipleObjects(0, twice, 0, 0), ce::WAIT_FAILED);
  // One unknown handle fails the whole call, although the other one is valid.
  ce::HANDLE bad[] = {a.get(), reinterpret_cast<ce::HANDLE>(0x7777)};
  EXPECT_EQ(ce::WaitForMultipleObjects(2, bad, 0, 0), ce::WAIT_FAILED);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_HANDLE);
}

// The event is set and manual, so the wait for all depends on the mutex alone. The mutex has index
// 1, hence WAIT_ABANDONED + 1, and the caller owns it afterwards.
TEST(WaitForMultiple, AbandonedMutexIsReportedByItsIndex) {
  UniqueHandle e(ce::CreateEvent(1, 1, u""));
  UniqueHandle m(ce::CreateMutex(0, u""));
  auto owner = Spawn([&] { return ce::WaitForSingleObject(m.get(), 0); });
  EXPECT_EQ(ExitCodeOf(owner), ce::WAIT_OBJECT_0);
  ce::HANDLE both[] = {e.get(), m.get()};
  EXPECT_EQ(ce::WaitForMultipleObjects(2, both, 1, 60000), ce::WAIT_ABANDONED + 1);
  EXPECT_TRUE(ce::ReleaseMutex(m.get()));
}

using ce::test::ReadCountingClock;

// Puts a hand-moved clock under the waits for the length of one test. TearDown takes it out again
// so that later tests do not run on it.
class ManualClockWait : public ::testing::Test {
 protected:
  void SetUp() override { ce::SetClockForTest(clock_); }
  void TearDown() override { ce::SetClockForTest(nullptr); }
  std::shared_ptr<ReadCountingClock> clock_ = std::make_shared<ReadCountingClock>(1000);
};

TEST_F(ManualClockWait, TimesOutOnlyWhenTheClockHasMoved) {
  UniqueHandle e(ce::CreateEvent(0, 0, u""));
  auto waiter = Spawn([&] {
    // This runs on the waiting thread, before its wait, because the id handed to the clock must be
    // that thread's own.
    clock_->CountOnly(std::this_thread::get_id());
    return ce::WaitForSingleObject(e.get(), 500);
  });
  // The clock stands still until the wait has read its start.
  ASSERT_TRUE(ce::test::WaitUntil([&] { return clock_->Reads() > 0; }, "the wait reads its start"));
  // Its first call in the process may read the clock before the start (a
  // first use made on the way); once it reads again and again it is in its
  // loop, the start behind it.
  ASSERT_TRUE(clock_->ReadAgain("the wait looks again and again", 3));
  clock_->Advance(499);
  // Without a fresh read after the advance, STILL_ACTIVE could merely mean that the waiter had not
  // yet seen the new time. At 499 of 500 it must go on waiting, and one more step ends it.
  ASSERT_TRUE(clock_->ReadAgain("the wait looks at the new time"));
  ce::DWORD code = 0;
  ce::GetExitCodeThread(waiter.get(), &code);
  EXPECT_EQ(code, ce::STILL_ACTIVE);
  clock_->Advance(1);
  EXPECT_EQ(ExitCodeOf(waiter), ce::WAIT_TIMEOUT);
  EXPECT_EQ(ce::WaitForSingleObject(e.get(), 0), ce::WAIT_TIMEOUT);  // no time needed for 0

  // The clock is not moved here, so the 500 cannot run out and SetEvent is what releases the wait.
  auto released = Spawn([&] { return ce::WaitForSingleObject(e.get(), 500); });
  ce::SetEvent(e.get());
  EXPECT_EQ(ExitCodeOf(released), ce::WAIT_OBJECT_0);
}

TEST(FileMapping, NamedMemorySharedUntilTheLastHandleAndViewGo) {
  UniqueHandle a(ce::CreateFileMapping(16, u"sync-test-map"));
  ASSERT_TRUE(a);
  UniqueHandle b(ce::CreateFileMapping(4096, u"sync-test-map"));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ce::FileMappingSize(b.get()), 16u);  // the first creator's size
  auto* va = static_cast<std::uint32_t*>(ce::MapViewOfFile(a.get()));
  auto* vb = static_cast<std::uint32_t*>(ce::MapViewOfFile(b.get()));
  ASSERT_TRUE(va && vb);
  // Index 3 is the last 32-bit value of the 16 bytes (bytes 12 to 15). It starts as zero, and a
  // write through one view shows in the other.
  EXPECT_EQ(vb[3], 0u);
  va[3] = 0xCAFE;
  EXPECT_EQ(vb[3], 0xCAFEu);

  a.reset();
  b.reset();  // the views still hold it
  UniqueHandle c(ce::OpenFileMapping(u"sync-test-map"));
  ASSERT_TRUE(c);
  // This handle must go too, or it would keep the name alive after both views are unmapped.
  c.reset();
  EXPECT_TRUE(ce::UnmapViewOfFile(va));
  EXPECT_TRUE(ce::UnmapViewOfFile(vb));
  // The address was unmapped by the line before, so a second call fails.
  EXPECT_FALSE(ce::UnmapViewOfFile(vb));
  EXPECT_EQ(ce::OpenFileMapping(u"sync-test-map"), nullptr);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(ce::CreateFileMapping(0, u"sync-test-zero"), nullptr);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);
  UniqueHandle event(ce::CreateEvent(0, 0, u""));
  EXPECT_EQ(ce::MapViewOfFile(event.get()), nullptr);
  UniqueHandle mapping(ce::CreateFileMapping(8, u""));
  EXPECT_EQ(ce::WaitForSingleObject(mapping.get(), 0), ce::WAIT_FAILED);  // not waitable
}

}  // namespace
