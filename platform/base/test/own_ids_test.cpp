// The kept process and thread ids stay true in a child made by fork and on
// every thread.
#include "ce/own_ids.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

pid_t KernelTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

TEST(OwnIds, TrueOnEveryThreadAndInAForksChild) {
  ASSERT_EQ(ce::OwnPid(), ::getpid());
  ASSERT_EQ(ce::OwnTid(), KernelTid());
  pid_t other = 0;
  std::thread([&] { other = ce::OwnTid(); }).join();
  EXPECT_NE(other, ce::OwnTid());

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code 0 only when the child sees its own ids, not the parent's.
    ::_exit(ce::OwnPid() == ::getpid() && ce::OwnTid() == KernelTid() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ce::OwnPid(), ::getpid());
}

}  // namespace
