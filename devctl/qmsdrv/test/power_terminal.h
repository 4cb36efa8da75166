// A terminal whose drivers run in this process (QVR1: among them), its
// suspend running every driver's PowerDown and PowerUp.
#pragma once
#include <chrono>
#include <thread>

#include "ce/board.h"
#include "ce/interrupts.h"
#include "ce/power.h"
#include "ce/register_access.h"
#include "ce/testing/wait_until.h"
#include "ce/registry.h"
#include "in_process_terminal.h"

namespace qms_test {

using ce::test::WaitUntil;

// Ties an in-process terminal to the power handlers, so that a suspend runs the device manager's
// PowerDown and a resume its PowerUp. A test starts the suspend on a thread of its own and then
// calls Wake, which waits for the off state, requests a wake source and waits for the on state.
// The remaining helpers look at the board and the registry, where the drivers leave their results.
class PowerTerminal {
 public:
  PowerTerminal() {
    ce::SetPowerHandlers({[this] { term_.Manager().PowerDown(); }, [this] { term_.Manager().PowerUp(); }, {}, {}});
  }
  // The body runs before term_ is destroyed, so the handlers that captured this are gone before
  // the manager they call.
  ~PowerTerminal() {
    ce::SetPowerHandlers({});
    ce::board::ClearTestHooks();
    ce::board::SetResetHandler(nullptr);
    ce::INTERRUPTS_ON();
  }

  bool Started() const { return term_.Started() == 6; }  // KBD1:, BUZ1:, LED1:, QVR1:, QMS1:, SCN1:
  InProcessTerminal& Term() { return term_; }
  ce::ManualClock& Clock() { return term_.Clock(); }
  ce::board::Board& Board() { return *ce::board::Board::Current(); }

  ce::board::PowerState Power() {
    return static_cast<ce::board::PowerState>(Board().Read([](ce::board::BoardState& s) { return s.power_state; }));
  }
  ::testing::AssertionResult Wake(ce::board::WakeSource source = ce::board::WakeSource::kPowerKey) {
    // The suspend may still be under way on another thread, so the request has to wait until the
    // board is off.
    if (auto off = WaitUntil([&] { return Power() == ce::board::PowerState::kOff; }, "the terminal is off"); !off)
      return off;
    if (ce::board::RequestWake(Board(), source) != ce::board::WakeResult::kRequested)
      return ::testing::AssertionFailure() << "the wake source is refused";
    return WaitUntil([&] { return Power() == ce::board::PowerState::kOn; }, "the terminal runs again");
  }
  ce::DWORD CpuSpeed() { return Board().Read([](ce::board::BoardState& s) { return s.cpu_speed; }); }

  static void SetDword(const char16_t* key, const char16_t* name, ce::DWORD value) {
    ce::HKEY k = nullptr;
    ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, &k, nullptr);
    ce::RegSetValueEx(k, name, ce::REG_DWORD, &value, sizeof value);
    ce::RegCloseKey(k);
  }
  static ce::DWORD Dword(const char16_t* key, const char16_t* name) {
    ce::HKEY k = nullptr;
    // A key that cannot be opened reads as 0xDEADBEEF, so a test that expects 0 or 1 fails instead
    // of passing by chance.
    ce::DWORD v = 0xDEADBEEF, size = sizeof v, type = 0;
    if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, &k) != 0) return v;
    ce::RegQueryValueEx(k, name, &type, &v, &size);
    ce::RegCloseKey(k);
    return v;
  }

 private:
  InProcessTerminal term_;
};

}  // namespace qms_test
