// Tells the windows of the key-mode tray icon's class about each new key mode
// (WM_KEYMODE_NOTIFY), in the order the modes came, on a thread of its own:
// a key-mode request is answered without waiting for any window, and a
// program that does not take its messages holds up only later notices.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ce/types.h"

namespace kbdmouse {

class KeyModeAnnouncer {
 public:
  KeyModeAnnouncer();
  ~KeyModeAnnouncer();  // notices not yet posted are dropped
  KeyModeAnnouncer(const KeyModeAnnouncer&) = delete;
  KeyModeAnnouncer& operator=(const KeyModeAnnouncer&) = delete;

  void Announce(ce::DWORD mode);

 private:
  void Run();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<ce::DWORD> modes_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kbdmouse
