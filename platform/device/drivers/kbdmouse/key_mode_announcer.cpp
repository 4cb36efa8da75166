/*
 * Queues key modes and posts each one to the matching windows from a worker thread. Announce and
 * Run share modes_ and stop_ under lock_; enumeration and posting run with the lock released, so a
 * slow pass does not block Announce.
 */
#include "key_mode_announcer.h"

#include <string_view>
#include <vector>

#include "ce/message.h"
#include "ce/window.h"
#include "key_mode_notify.h"

namespace kbdmouse {

namespace {

// The top-level windows of the terminal (any process, shown or hidden) of
// the tray icon's class.
std::vector<ce::HWND> KeyModeWindows() {
  std::vector<ce::HWND> found;
  ce::EnumWindows(
      [](ce::HWND w, ce::LPARAM param) -> ce::BOOL {
        char16_t name[64] = {};
        if (ce::GetClassName(w, name, 64) > 0 && std::u16string_view(name) == kKeyModeWindowClass)
          reinterpret_cast<std::vector<ce::HWND>*>(param)->push_back(w);
        // Nonzero keeps the enumeration going, so several matching windows are all found.
        return 1;
      },
      reinterpret_cast<ce::LPARAM>(&found));
  return found;
}

}  // namespace

KeyModeAnnouncer::KeyModeAnnouncer() : thread_([this] { Run(); }) {}

KeyModeAnnouncer::~KeyModeAnnouncer() {
  {
    std::lock_guard g(lock_);
    // Set under lock_, so Run cannot miss it between testing its condition and going to sleep.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void KeyModeAnnouncer::Announce(ce::DWORD mode) {
  {
    std::lock_guard g(lock_);
    modes_.push_back(mode);
  }
  wake_.notify_all();
}

void KeyModeAnnouncer::Run() {
  for (;;) {
    ce::DWORD mode = 0;
    {
      std::unique_lock g(lock_);
      wake_.wait(g, [this] { return stop_ || !modes_.empty(); });
      if (stop_) return;
      mode = modes_.front();
      modes_.pop_front();
    }
    // The windows are looked up anew for each mode, so one created since the last notice is
    // included.
    for (ce::HWND w : KeyModeWindows()) ce::PostMessage(w, WM_KEYMODE_NOTIFY, mode, 0);
  }
}

}  // namespace kbdmouse
