// Waits in real time, for up to `ms` milliseconds, until a condition that
// another thread or process brings about holds; looks every 2 ms. For the
// test's side of things that run on their own (a driver's thread, a device
// host); never for timing what the code under test does.
#pragma once
#include <chrono>
#include <thread>

namespace ce::test {

template <class F>
bool Eventually(F f, int ms = 10000) {
  for (int i = 0; i < ms / 2; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return f();
}

}  // namespace ce::test
