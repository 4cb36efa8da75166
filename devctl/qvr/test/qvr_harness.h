// A terminal with the power management controller driver loaded in the test's
// own process: a temporary terminal, the manual clock, the driver's registry
// key, a mapping of the controller's registers, and the driver's entry points
// from the built library (qvr or its older build qvrold). Its PowerDown and
// PowerUp run when the terminal suspends and resumes.
#pragma once
#include <chrono>
#include <memory>
#include <thread>

#include "ce/board.h"
#include "ce/clock.h"
#include "ce/interrupts.h"
#include "ce/kernel_io_control.h"
#include "ce/module.h"
#include "ce/power.h"
#include "ce/register_access.h"
#include "ce/testing/wait_until.h"
#include "ce/registry.h"
#include "ce/stream_driver.h"
#include "ce/sync.h"
#include "ce/testing/temp_terminal.h"
#include "qvr_codes.h"

namespace qvr_test {

using ce::test::WaitUntil;

// Use runs in one order: the constructor prepares the clock, the registry key and the mappings,
// Load fetches the entry points and starts the device, and the destructor takes it all down. Stop
// and Start may be called in between to restart the device within the same loaded library.
class QvrHarness {
 public:
  // The manual clock goes in before the driver is loaded, so the driver's waits run on it from the
  // start. With 100000 ms the controller's counter begins at 100.
  explicit QvrHarness(std::uint64_t start_ms = 100000) : clock_(std::make_shared<ce::ManualClock>(start_ms)) {
    ce::SetClockForTest(clock_);
    ce::HKEY k = nullptr;
    // The key has to exist beforehand, because the driver opens its key but does not create it.
    ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, kQvrRegistryKey, 0, &k, nullptr);
    ce::RegCloseKey(k);
    board_ = ce::board::Board::Current();
    pmc_ = static_cast<volatile ce::BYTE*>(ce::MmMapIoSpace(ce::board::kPowerControllerBase, 256, 0));
    ram_ = static_cast<ce::BYTE*>(ce::MmMapIoSpace(ce::board::kSharedRamBase, ce::board::kSharedRamSize, 0));
  }
  ~QvrHarness() {
    // The driver goes first: its threads and entry points may still use the clock, the board and
    // the handlers that are taken away below.
    Unload();
    ce::SetPowerHandlers({});
    ce::board::ClearTestHooks();
    ce::board::SetResetHandler(nullptr);
    // These settings belong to the process rather than to this object, so they are put back for
    // the next test.
    ce::SetApiSetReady(16, true);
    ce::INTERRUPTS_ON();
    ce::MmUnmapIoSpace(const_cast<ce::BYTE*>(pmc_), 256);
    ce::SetClockForTest(nullptr);
  }

  // Loads the library and starts its device; false when Init refused.
  bool Load(const char16_t* library = u"qvr") {
    module_ = ce::LoadLibrary(library);
    if (!module_) return false;
    // Builds the exported name from the short one: "Init" becomes "QVR_Init".
    auto entry = [&](const char* name) { return ce::GetProcAddress(module_, std::string("QVR_") + name); };
    Init = reinterpret_cast<ce::StreamInitFn>(entry("Init"));
    Deinit = reinterpret_cast<ce::StreamDeinitFn>(entry("Deinit"));
    Open = reinterpret_cast<ce::StreamOpenFn>(entry("Open"));
    Close = reinterpret_cast<ce::StreamCloseFn>(entry("Close"));
    Read = reinterpret_cast<ce::StreamReadFn>(entry("Read"));
    Write = reinterpret_cast<ce::StreamWriteFn>(entry("Write"));
    Seek = reinterpret_cast<ce::StreamSeekFn>(entry("Seek"));
    IOControl = reinterpret_cast<ce::StreamIoControlFn>(entry("IOControl"));
    PowerDown = reinterpret_cast<ce::StreamPowerFn>(entry("PowerDown"));
    PowerUp = reinterpret_cast<ce::StreamPowerFn>(entry("PowerUp"));
    // The handlers look at the device when they are called, not now: it is still 0 here and
    // becomes 0 again after Stop. They capture this object, which is why the destructor replaces
    // them.
    ce::SetPowerHandlers({[this] { if (device) PowerDown(device); }, [this] { if (device) PowerUp(device); }, {}, {}});
    return Start();
  }
  bool Start() {
    device = Init(u"Drivers\\BuiltIn\\qvr", nullptr);
    if (device == 0) return false;
    // If the open fails, the device index stays set, so a later Stop still shuts the device down.
    handle = Open(device, 0, 0);
    return handle != 0;
  }
  void Stop() {
    // The handle is closed first, because shutting the device down empties its open slots and the
    // close would then find nothing.
    if (handle) Close(handle);
    if (device) Deinit(device);
    handle = device = 0;
  }
  void Unload() {
    // The entry points lie in the library, so the device must be stopped before the library is
    // freed.
    Stop();
    if (module_) ce::FreeLibrary(module_);
    module_ = nullptr;
  }

  // The command travels as a 4-byte input buffer. A power-off is best sent from a second thread,
  // as the key test does, so that the test's own thread is free to wake the terminal.
  ce::BOOL Command(ce::DWORD command) { return IOControl(handle, QVR_CODE_COMMAND, reinterpret_cast<ce::BYTE*>(&command), 4, nullptr, 0, nullptr); }
  ce::BOOL Control(ce::DWORD code) { return IOControl(handle, code, nullptr, 0, nullptr, 0, nullptr); }

  ce::DWORD Reg(ce::DWORD offset) {
    return ce::READ_REGISTER_ULONG(reinterpret_cast<volatile ce::DWORD*>(pmc_ + offset));
  }
  void SetReg(ce::DWORD offset, ce::DWORD value) {
    ce::WRITE_REGISTER_ULONG(reinterpret_cast<volatile ce::DWORD*>(pmc_ + offset), value);
  }
  ce::DWORD RamWord(ce::DWORD offset) {
    // The lowest byte comes first: bytes 34 12 00 00 read as 0x1234. The top byte is widened to an
    // unsigned type before its shift, so a value of 0x80 or more does not run into the sign bit of
    // an int.
    return ram_[offset] | (ram_[offset + 1] << 8) | (ram_[offset + 2] << 16) | (static_cast<ce::DWORD>(ram_[offset + 3]) << 24);
  }
  void SetRamWord(ce::DWORD offset, ce::DWORD v) {
    for (int i = 0; i < 4; ++i) ram_[offset + i] = static_cast<ce::BYTE>(v >> (8 * i));
  }

  // Tests also call this while the driver runs, to change a setting between two key presses.
  static void SetValue(const char16_t* name, ce::DWORD value) {
    ce::HKEY k = nullptr;
    ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kQvrRegistryKey, 0, &k);
    ce::RegSetValueEx(k, name, ce::REG_DWORD, &value, sizeof value);
    ce::RegCloseKey(k);
  }
  static ce::DWORD Value(const char16_t* name) {
    ce::HKEY k = nullptr;
    // Starting from 0xDEAD instead of 0 keeps a read that delivers nothing from passing for a
    // stored 0.
    ce::DWORD v = 0xDEAD, size = sizeof v, type = 0;
    ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kQvrRegistryKey, 0, &k);
    ce::RegQueryValueEx(k, name, &type, &v, &size);
    ce::RegCloseKey(k);
    return v;
  }

  ce::board::PowerState State() {
    return static_cast<ce::board::PowerState>(board_->Read([](ce::board::BoardState& s) { return s.power_state; }));
  }
  bool IsOff() { return State() == ce::board::PowerState::kOff; }
  ce::DWORD CpuSpeed() { return board_->Read([](ce::board::BoardState& s) { return s.cpu_speed; }); }
  ce::DWORD Suspends() { return board_->Read([](ce::board::BoardState& s) { return s.suspends; }); }
  // Wakes the terminal with the power key and waits until it runs again.
  ::testing::AssertionResult Wake() {
    // The power-off is often still under way in another thread, so the wake is requested only once
    // the terminal is really off. A timeout here is returned as the test's failure.
    if (auto off = WaitUntil([&] { return IsOff(); }, "the terminal is off"); !off) return off;
    if (ce::board::RequestWake(*board_, ce::board::WakeSource::kPowerKey) != ce::board::WakeResult::kRequested)
      return ::testing::AssertionFailure() << "the power key does not wake the terminal";
    // Running again does not mean that the driver's interrupt handler has finished; a test that
    // depends on that waits for it separately.
    return WaitUntil([&] { return State() == ce::board::PowerState::kOn; }, "the terminal runs again");
  }
  // Latches controller events and waits until the driver has handled them.
  void Raise(ce::DWORD events) { ce::board::RaisePowerControllerEvents(*board_, events); }
  ::testing::AssertionResult Handled() {
    // Both conditions are needed, since a handler can clear its cause in the register and still be
    // at work.
    return WaitUntil([&] { return Reg(0x98) == 0 && !ce::InterruptInService(ce::board::kPowerControllerSysintr); },
                     "the driver has handled the controller's events");
  }

  // Time passes for the driver when a test advances this clock; advancing by 1000, for example,
  // lets the key watch take its next look.
  ce::ManualClock& Clock() { return *clock_; }
  ce::board::Board& Board() { return *board_; }

  // These stay null until Load has found the library, so no call may go through them earlier.
  ce::StreamInitFn Init = nullptr;
  ce::StreamDeinitFn Deinit = nullptr;
  ce::StreamOpenFn Open = nullptr;
  ce::StreamCloseFn Close = nullptr;
  ce::StreamReadFn Read = nullptr;
  ce::StreamWriteFn Write = nullptr;
  ce::StreamSeekFn Seek = nullptr;
  ce::StreamIoControlFn IOControl = nullptr;
  ce::StreamPowerFn PowerDown = nullptr;
  ce::StreamPowerFn PowerUp = nullptr;
  // 0 means none for both indices, matching the driver's failure answer.
  ce::DriverContext device = 0;
  ce::DriverContext handle = 0;

 private:
  // Declared first, so the temporary terminal exists before the constructor touches the registry
  // and the board, and is destroyed after the other members.
  ce::test::TempTerminal term_;
  std::shared_ptr<ce::ManualClock> clock_;
  std::shared_ptr<ce::board::Board> board_;
  volatile ce::BYTE* pmc_ = nullptr;
  ce::BYTE* ram_ = nullptr;
  ce::HMODULE module_ = nullptr;
};

}  // namespace qvr_test
