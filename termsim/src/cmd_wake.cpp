// termsim wake DIR [SOURCE]: a wake source of a terminal that is off (the
// power key unless said otherwise); the terminal wakes when the source is one
// that wakes it.
#include <chrono>
#include <cstdio>
#include <thread>

#include "ce/board.h"
#include "command.h"
#include "device_session.h"

namespace {

// Asks the board to wake the terminal from a named source, then waits until the power state shows
// that it is on. The source name is checked before the terminal is selected, and a running device
// host is required before the board is opened.
constexpr const char* kUsage = "usage: termsim wake DIR [power|left-trigger|right-trigger|iobox|ring]";

int RunWake(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    termsim::Complain(kUsage);
    return 2;
  }
  const auto source = ce::board::WakeSourceNamed(args.size() == 2 ? args[1] : "power");
  if (source == ce::board::WakeSource::kNone) {
    termsim::Complain("no such wake source: " + args[1] + "\n" + kUsage);
    return 2;
  }
  if (!termsim::UseTerminal(args[0]) || !termsim::RequireRunningHost(args[0])) return 1;
  auto board = ce::board::Board::Current();
  if (!board) {
    termsim::Complain("cannot open the terminal's board");
    return 1;
  }
  // Only an accepted request goes on to the wait; a terminal that is not off, or a source that is
  // not enabled, exits with 1 at once.
  switch (ce::board::RequestWake(*board, source)) {
    case ce::board::WakeResult::kNotOff:
      std::printf("the terminal is on: nothing to wake\n");
      return 1;
    case ce::board::WakeResult::kNotEnabled:
      std::printf("%s does not wake the terminal (that wake-up source is off); it stays off\n",
                  ce::board::WakeSourceTitle(source));
      return 1;
    case ce::board::WakeResult::kRequested:
      break;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // An accepted request is not yet a wake-up, so success is judged by the power state reaching
  // kOn, within 30 seconds on a clock that time changes do not move.
  const bool on = board->WaitUntil(
      [](ce::board::BoardState& s) { return s.power_state == static_cast<std::uint32_t>(ce::board::PowerState::kOn); },
      [&] { return std::chrono::steady_clock::now() < until; });
  if (!on) {
    termsim::Complain("the terminal did not wake up (does its device host run?)");
    return 1;
  }
  std::printf("the terminal woke up (%s)\n", ce::board::WakeSourceTitle(source));
  return 0;
}

}  // namespace

TERMSIM_COMMAND("wake", "DIR [SOURCE]", "wakes a terminal that is off (the power key, a trigger key, the I/O box, the card's ring)",
                RunWake);
