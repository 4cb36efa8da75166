// A terminal whose drivers run in the test's own process: a temporary
// terminal with the default driver entries, the device manager serving
// CreateFile, and the manual clock. The stand-ins' state and request records
// are read through their own control codes.
#pragma once
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ce/clock.h"
#include "ce/default_drivers.h"
#include "ce/device_manager.h"
#include "ce/file.h"
#include "ce/io_object.h"
#include "ce/standin_devices.h"
#include "ce/testing/temp_terminal.h"

namespace qms_test {

class InProcessTerminal {
 public:
  InProcessTerminal() : clock_(std::make_shared<ce::ManualClock>(1000)) {
    ce::SetClockForTest(clock_);
    ce::AddDefaultDriverEntries();
    manager_ = std::make_unique<ce::DeviceManager>([this](const std::string& l) { log_.push_back(l); });
    manager_->ServeDevices();
    started_ = manager_->LoadBuiltInDrivers();
  }
  ~InProcessTerminal() {
    // QmsDrv's keep-alive thread ends after its pause on the manual clock.
    auto done = std::async(std::launch::async, [this] { manager_.reset(); });
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock_->Advance(30000);
    ce::SetClockForTest(nullptr);
  }

  int Started() const { return started_; }
  ce::ManualClock& Clock() { return *clock_; }
  ce::DeviceManager& Manager() { return *manager_; }
  const std::vector<std::string>& Log() const { return log_; }

  // One control code to a device; the output buffer comes back as text.
  static ce::BOOL Control(const char16_t* device, ce::DWORD code, std::vector<ce::DWORD> in = {},
                          std::string* text = nullptr) {
    ce::UniqueHandle h(ce::CreateFile(device, 0, 0, ce::OPEN_EXISTING, 0));
    if (!h) return 0;
    std::string out(8192, '\0');
    ce::DWORD returned = 0;
    ce::BOOL r = ce::DeviceIoControl(h.get(), code, in.empty() ? nullptr : in.data(),
                                     static_cast<ce::DWORD>(in.size() * 4), out.data(),
                                     static_cast<ce::DWORD>(out.size()), &returned);
    if (text) *text = out.substr(0, returned);
    return r;
  }
  static std::string Describe(const char16_t* device) {
    std::string t;
    Control(device, ce::STANDIN_CODE_DESCRIBE, {}, &t);
    return t;
  }
  // The requests a stand-in received since the last call.
  static std::string TakeRequests(const char16_t* device) {
    std::string t;
    Control(device, ce::STANDIN_CODE_REQUESTS, {}, &t);
    Control(device, ce::STANDIN_CODE_CLEAR_REQUESTS);
    return t;
  }

 private:
  ce::test::TempTerminal term_;
  std::shared_ptr<ce::ManualClock> clock_;
  std::unique_ptr<ce::DeviceManager> manager_;
  std::vector<std::string> log_;
  int started_ = 0;
};

// Runs `fn` on another thread, moving the manual clock on until it returns
// (for calls that wait on the terminal's clock).
template <class Fn>
auto WhileClockRuns(ce::ManualClock& clock, Fn fn, std::uint64_t step_ms = 100) {
  auto f = std::async(std::launch::async, fn);
  while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock.Advance(step_ms);
  return f.get();
}

}  // namespace qms_test
