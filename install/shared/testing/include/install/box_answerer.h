// Tests of the installers: message boxes answered as an operator would, with
// what each said recorded.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ce/operate.h"
#include "ce/text.h"

namespace install::test {

struct SeenBox {
  std::u16string caption;
  std::u16string text;  // the texts of its controls, each ended by '|'
};

// Presses OK on every message box of the terminal while it lives.
class BoxAnswerer {
 public:
  BoxAnswerer() : thread_([this] { Loop(); }) {}
  ~BoxAnswerer() {
    {
      std::lock_guard g(m_);
      stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }
  std::vector<SeenBox> Seen() {
    std::lock_guard g(m_);
    return seen_;
  }
  void Clear() {
    std::lock_guard g(m_);
    seen_.clear();
  }

 private:
  void Loop() {
    for (;;) {
      for (const auto& w : ce::operate::DescribeScreen()) {
        if (!w.message_box || !w.visible) continue;
        SeenBox box{w.title, {}};
        for (const auto& c : w.controls)
          if (!ce::EqualsNoCase(c.class_name, u"Button") && !c.text.empty()) box.text += c.text + u"|";
        {
          std::lock_guard g(m_);
          if (w.hwnd != last_) seen_.push_back(box);
          last_ = w.hwnd;
        }
        ce::operate::Answer(u"OK");
      }
      // The next look comes soon after, or at once the answerer is done.
      std::unique_lock g(m_);
      if (stopped_.wait_for(g, std::chrono::milliseconds(5), [this] { return stop_; })) return;
    }
  }
  std::mutex m_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::vector<SeenBox> seen_;
  ce::HWND last_ = nullptr;  // the box answered last (one box is answered once)
  std::thread thread_;
};

}  // namespace install::test
