// A forked child process of a file-service test: it shares nothing with its
// parent but the terminal, as another program of the terminal would (it
// starts with a copy of what the parent's process knew).
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filetest {

// A child process that runs `body` and exits with its result; the parent
// talks to it through two pipes.
class Child {
 public:
  template <class F>
  explicit Child(F body) {
    EXPECT_EQ(::pipe(to_child_), 0);
    EXPECT_EQ(::pipe(to_parent_), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(to_child_[1]);
      ::close(to_parent_[0]);
      ::_exit(body(*this));
    }
    ::close(to_child_[0]);
    ::close(to_parent_[1]);
  }
  ~Child() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // In the child.
  void Tell(char c) { (void)!::write(to_parent_[1], &c, 1); }
  char Hear() {
    char c = 0;
    return ::read(to_child_[0], &c, 1) == 1 ? c : 0;
  }
  // In the parent.
  void Say(char c) { (void)!::write(to_child_[1], &c, 1); }
  char Listen() {
    char c = 0;
    return ::read(to_parent_[0], &c, 1) == 1 ? c : 0;
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }

 private:
  int to_child_[2];
  int to_parent_[2];
  pid_t pid_ = -1;
  bool waited_ = false;
};

}  // namespace filetest
