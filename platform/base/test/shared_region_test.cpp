/*
 * Exercises a memory region that processes share by opening the same path: its size check, its
 * lock, and its wait and broadcast. Each test clears a leftover file first and removes its own at
 * the end. Forked children open the path for themselves and meet the parent in the payload. Flags
 * that others wait on change under a Guard, and Wait takes that Guard, so a change cannot slip in
 * between the check and the wait.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "ce/shared_region.h"

namespace {

// The name carries the caller's process id, so the path is made before fork; a child calling this
// would name another file.
std::filesystem::path TempFile(const char* tag) {
  return std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(::getpid()));
}

TEST(SharedRegion, SecondOpenSeesFirstWritesAndSizeMustMatch) {
  auto path = TempFile("ce_region_a");
  std::filesystem::remove(path);
  auto a = ce::SharedRegion::Open(path, 64);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->Created());
  static_cast<int*>(a->Payload())[3] = 42;
  auto b = ce::SharedRegion::Open(path, 64);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->Created());
  EXPECT_EQ(static_cast<int*>(b->Payload())[3], 42);
  EXPECT_EQ(ce::SharedRegion::Open(path, 128), nullptr);
  std::filesystem::remove(path);
}

TEST(SharedRegion, LockHeldByKilledProcessIsRecovered) {
  auto path = TempFile("ce_region_b");
  std::filesystem::remove(path);
  auto region = ce::SharedRegion::Open(path, 16);
  ASSERT_TRUE(region);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    auto mine = ce::SharedRegion::Open(path, 16);
    ce::SharedRegion::Guard g(*mine);
    // Sent only once the lock is held, so the parent's read proves that the child owns it when the
    // kill lands.
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_TRUE(ce::ProcessAlive(child));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Needs the waitpid above: a killed child that nobody has reaped still has its process id.
  EXPECT_FALSE(ce::ProcessAlive(child));
  ce::SharedRegion::Guard g(*region);
  EXPECT_TRUE(g.OwnerDied());
  std::filesystem::remove(path);
}

TEST(SharedRegion, WaitWakesOnBroadcast) {
  auto path = TempFile("ce_region_c");
  std::filesystem::remove(path);
  auto region = ce::SharedRegion::Open(path, 16);
  auto* flag = static_cast<int*>(region->Payload());
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ce::SharedRegion::Guard g(*region);
    *flag = 1;
    region->Broadcast();
  });
  {
    ce::SharedRegion::Guard g(*region);
    while (*flag == 0) region->Wait(g, std::chrono::seconds(5));
  }
  setter.join();
  EXPECT_EQ(*flag, 1);
  std::filesystem::remove(path);
}

// A process killed while it waits on the region's condition leaves nothing
// behind that holds up the waits and wake-ups of the others.
TEST(SharedRegion, WaiterKilledMidWaitDoesNotStopTheOthers) {
  auto path = TempFile("ce_region_d");
  std::filesystem::remove(path);
  auto region = ce::SharedRegion::Open(path, 16);
  ASSERT_TRUE(region);
  auto* flag = static_cast<int*>(region->Payload());
  pid_t child = ::fork();
  if (child == 0) {
    auto mine = ce::SharedRegion::Open(path, 16);
    ce::SharedRegion::Guard g(*mine);
    static_cast<int*>(mine->Payload())[1] = 1;
    for (;;) mine->Wait(g, std::chrono::seconds(60));
  }
  // Once the child has announced itself and let the lock go, it waits.
  for (bool waiting = false; !waiting;) {
    ce::SharedRegion::Guard g(*region);
    waiting = flag[1] == 1;
    // The child announces itself without a broadcast, so the short timeout turns this into a poll.
    if (!waiting) region->Wait(g, std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Round numbers differ, so no flag needs resetting: in round 2 the waiter sets flag[2] to 2 and
  // waits while flag[0] is still 1, until this thread answers with 2.
  for (int round = 1; round <= 3; ++round) {
    std::thread waiter([&] {
      ce::SharedRegion::Guard g(*region);
      flag[2] = round;
      region->Broadcast();
      while (flag[0] != round) region->Wait(g, std::chrono::seconds(60));
    });
    {
      ce::SharedRegion::Guard g(*region);
      while (flag[2] != round) region->Wait(g, std::chrono::seconds(60));
      flag[0] = round;
      region->Broadcast();
    }
    waiter.join();
  }
  EXPECT_EQ(flag[0], 3);
  std::filesystem::remove(path);
}

}  // namespace
