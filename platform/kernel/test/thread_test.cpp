// Threads: suspended start, exit codes, ExitThread, priorities.
#include <gtest/gtest.h>

#include <atomic>

#include "ce/last_error.h"
#include "ce/sync.h"
#include "ce/thread.h"

namespace {

// Being marked noreturn lets the thread lambda below end with this call and have no return
// statement, although it promises a DWORD.
[[noreturn]] void EndFromDeepInside(ce::DWORD code) { ce::ExitThread(code); }

// A suspended thread already has an id and a handle, reports STILL_ACTIVE and is not signalled.
// ResumeThread returns the suspend count from before the call: 1 for the first resume, 0 once the
// thread has ended.
TEST(Thread, SuspendedStartRunsOnlyAfterResume) {
  std::atomic<bool> ran{false};
  ce::DWORD tid_seen = 0;
  ce::DWORD tid = 0;
  ce::UniqueHandle t(ce::CreateThread(
      [&] {
        ran = true;
        tid_seen = ce::GetCurrentThreadId();
        return 0x1234u;
      },
      ce::CREATE_SUSPENDED, &tid));
  ASSERT_TRUE(t);
  EXPECT_NE(tid, 0u);
  ce::DWORD code = 0;
  EXPECT_TRUE(ce::GetExitCodeThread(t.get(), &code));
  EXPECT_EQ(code, ce::STILL_ACTIVE);
  EXPECT_EQ(ce::WaitForSingleObject(t.get(), 0), ce::WAIT_TIMEOUT);
  EXPECT_FALSE(ran);
  EXPECT_EQ(ce::ResumeThread(t.get()), 1u);
  EXPECT_EQ(ce::WaitForSingleObject(t.get(), 60000), ce::WAIT_OBJECT_0);
  EXPECT_TRUE(ran);
  // tid_seen is a plain variable, so it may be read here only because the wait above saw the
  // thread end.
  EXPECT_EQ(tid_seen, tid);
  EXPECT_TRUE(ce::GetExitCodeThread(t.get(), &code));
  EXPECT_EQ(code, 0x1234u);
  EXPECT_EQ(ce::ResumeThread(t.get()), 0u);
  EXPECT_EQ(ce::WaitForSingleObject(t.get(), 0), ce::WAIT_OBJECT_0);  // stays signalled
}

// Flag's destructor runs only if ExitThread unwinds the thread's stack, so `unwound` shows that
// locals are destroyed on this way out.
TEST(Thread, ExitThreadEndsWithItsCodeAndUnwinds) {
  struct Flag {
    std::atomic<bool>* set;
    ~Flag() { *set = true; }
  };
  std::atomic<bool> unwound{false};
  ce::UniqueHandle t(ce::CreateThread(
      [&]() -> ce::DWORD {
        Flag f{&unwound};
        EndFromDeepInside(77);
      },
      0, nullptr));
  ASSERT_EQ(ce::WaitForSingleObject(t.get(), 60000), ce::WAIT_OBJECT_0);
  ce::DWORD code = 0;
  EXPECT_TRUE(ce::GetExitCodeThread(t.get(), &code));
  EXPECT_EQ(code, 77u);
  EXPECT_TRUE(unwound);
}

// One priority is seen on two scales that lie 248 apart: 250 reads back as 2, and 251 is
// THREAD_PRIORITY_NORMAL. Values too urgent for the short scale, such as 100, show there as
// THREAD_PRIORITY_TIME_CRITICAL.
TEST(Thread, PrioritiesAreRecordedOnBothScales) {
  ce::UniqueHandle t(ce::CreateThread([] { return 0u; }, ce::CREATE_SUSPENDED, nullptr));
  EXPECT_EQ(ce::GetThreadPriority(t.get()), ce::THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(ce::CeGetThreadPriority(t.get()), 251);
  EXPECT_TRUE(ce::SetThreadPriority(t.get(), ce::THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(ce::CeGetThreadPriority(t.get()), 253);
  EXPECT_TRUE(ce::CeSetThreadPriority(t.get(), 100));
  EXPECT_EQ(ce::CeGetThreadPriority(t.get()), 100);
  EXPECT_EQ(ce::GetThreadPriority(t.get()), ce::THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_FALSE(ce::SetThreadPriority(t.get(), 8));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);
  // 256 is refused, and the 100 set earlier stays in force.
  EXPECT_FALSE(ce::CeSetThreadPriority(t.get(), 256));
  EXPECT_EQ(ce::CeGetThreadPriority(t.get()), 100);
  EXPECT_EQ(ce::CeGetThreadPriority(reinterpret_cast<ce::HANDLE>(0x5555)), ce::THREAD_PRIORITY_ERROR_RETURN);

  // This changes the thread that runs the tests, so its normal priority is put back two lines
  // below.
  EXPECT_TRUE(ce::CeSetThreadPriority(ce::GetCurrentThread(), 250));
  EXPECT_EQ(ce::GetThreadPriority(ce::GetCurrentThread()), 2);
  EXPECT_TRUE(ce::SetThreadPriority(ce::GetCurrentThread(), ce::THREAD_PRIORITY_NORMAL));
  // The thread was created suspended and would never end without this, so the wait below would
  // time out.
  ce::ResumeThread(t.get());
  EXPECT_EQ(ce::WaitForSingleObject(t.get(), 60000), ce::WAIT_OBJECT_0);
}

}  // namespace
