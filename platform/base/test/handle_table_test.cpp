/*
 * Tests the handle table's closing, object lifetime and concurrent inserts, and that the last
 * error belongs to a thread. Counted raises a counter when made and lowers it when destroyed,
 * which lets a test see the moment an object goes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "ce/handle.h"
#include "ce/last_error.h"

namespace {

// Counts the objects alive (made and dropped on any thread).
struct Counted : ce::HandleObject {
  explicit Counted(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
  ~Counted() override { --*alive_; }
  const char* Kind() const override { return "counted"; }
  std::atomic<int>* alive_;
};

TEST(HandleTable, CloseDropsObjectAndSecondCloseFails) {
  std::atomic<int> alive{0};
  ce::HANDLE h = ce::InsertHandle(std::make_shared<Counted>(&alive));
  EXPECT_EQ(alive.load(), 1);
  EXPECT_TRUE(ce::LookupHandleAs<Counted>(h));
  EXPECT_EQ(ce::CloseHandle(h), 1);
  // The table held the last reference, so closing destroyed the object.
  EXPECT_EQ(alive.load(), 0);
  EXPECT_EQ(ce::CloseHandle(h), 0);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_HANDLE);
  EXPECT_EQ(ce::LookupHandle(h), nullptr);
}

TEST(HandleTable, ObjectOutlivesCloseWhileInUse) {
  std::atomic<int> alive{0};
  ce::HANDLE h = ce::InsertHandle(std::make_shared<Counted>(&alive));
  // This second reference keeps the object alive past the close.
  auto held = ce::LookupHandle(h);
  ce::CloseHandle(h);
  EXPECT_EQ(alive.load(), 1);
  held.reset();
  EXPECT_EQ(alive.load(), 0);
}

TEST(HandleTable, ConcurrentInsertsGiveDistinctHandles) {
  std::atomic<int> alive{0};
  std::vector<std::thread> threads;
  // Sized before the threads start; each appends to its own vector, so no lock is needed.
  std::vector<std::vector<ce::HANDLE>> got(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) got[t].push_back(ce::InsertHandle(std::make_shared<Counted>(&alive)));
    });
  for (auto& th : threads) th.join();
  std::set<ce::HANDLE> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  // 4 threads times 200 inserts reach 800 in a set just when no value was given twice.
  EXPECT_EQ(all.size(), 800u);
  // The table outlives this test while the objects point at the local `alive`, so they are dropped
  // here.
  for (auto h : all) ce::CloseHandle(h);
}

TEST(LastError, IsPerThread) {
  ce::SetLastError(5);
  // A new thread starts at 0, and the 32 it sets leaves the first thread's 5 alone.
  std::thread([] { EXPECT_EQ(ce::GetLastError(), 0u); ce::SetLastError(32); }).join();
  EXPECT_EQ(ce::GetLastError(), 5u);
}

}  // namespace
