// Suspend and resume: the drivers powered down, the board off until a wake
// source, the drivers powered up.
#include <ctime>
#include <mutex>

#include "ce/board.h"
#include "ce/power.h"

namespace ce {

namespace {

struct Power {
  std::mutex handlers_lock;
  PowerHandlers handlers;
  std::mutex one_suspend;
};

Power& ThePower() {
  static auto* p = new Power;
  return *p;
}

PowerHandlers Handlers() {
  std::lock_guard g(ThePower().handlers_lock);
  return ThePower().handlers;
}

void SetState(board::BoardState& s, board::PowerState state) { s.power_state = static_cast<std::uint32_t>(state); }

}  // namespace

void SetPowerHandlers(PowerHandlers handlers) {
  std::lock_guard g(ThePower().handlers_lock);
  ThePower().handlers = std::move(handlers);
}

void SuspendSystem() {
  std::lock_guard one(ThePower().one_suspend);
  auto board = board::Board::Current();
  if (!board) return;
  const PowerHandlers h = Handlers();
  board->Change([](board::BoardState& s) {
    SetState(s, board::PowerState::kGoingOff);
    s.wake_request = 0;  // only what comes from now on wakes it
    s.off_since = static_cast<std::int64_t>(std::time(nullptr));
    ++s.suspends;
  });
  if (h.power_down) h.power_down();
  board->Change([](board::BoardState& s) {
    // The controller keeps only part of its registers while the terminal is off.
    for (DWORD off = 0; off < board::kPowerControllerSize; off += 4) {
      if (board::PmcLosesAtPowerOff(off)) s.pmc[off / 4] = 0;
    }
    SetState(s, board::PowerState::kOff);
  });
  if (h.halt) h.halt();
  board->WaitUntil([](board::BoardState& s) { return s.wake_request != 0; });
  board->Change([](board::BoardState& s) {
    SetState(s, board::PowerState::kWaking);
    s.last_wake = s.wake_request;
  });
  if (h.resume) h.resume();
  if (h.power_up) h.power_up();
  board->Change([](board::BoardState& s) {
    SetState(s, board::PowerState::kOn);
    s.wake_request = 0;
    ++s.resumes;
  });
}

}  // namespace ce
