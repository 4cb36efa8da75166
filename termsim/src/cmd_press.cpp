// termsim press DIR power [MS]: holds the terminal's power key for MS
// milliseconds (200 when not given). Held for the hold time it powers the
// terminal off; a terminal that is off wakes.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ce/board.h"
#include "command.h"
#include "device_session.h"

namespace {

constexpr const char* kUsage = "usage: termsim press DIR power [MS]";
constexpr long kDefaultMs = 200;
constexpr long kLongestMs = 600000;

const char* StateText(std::uint32_t state) {
  switch (static_cast<ce::board::PowerState>(state)) {
    case ce::board::PowerState::kOn: return "on";
    case ce::board::PowerState::kOff: return "off";
    case ce::board::PowerState::kGoingOff: return "going off";
    case ce::board::PowerState::kWaking: return "waking";
  }
  return "?";
}

int RunPress(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3 || args[1] != "power") {
    termsim::Complain(kUsage);
    return 2;
  }
  long ms = kDefaultMs;
  if (args.size() == 3) {
    char* end = nullptr;
    ms = std::strtol(args[2].c_str(), &end, 10);
    if (end == args[2].c_str() || *end != '\0' || ms < 0 || ms > kLongestMs) {
      termsim::Complain("MS must be a number of milliseconds from 0 to 600000\n" + std::string(kUsage));
      return 2;
    }
  }
  if (!termsim::UseTerminal(args[0]) || !termsim::RequireRunningHost(args[0])) return 1;
  auto board = ce::board::Board::Current();
  if (!board) {
    termsim::Complain("cannot open the terminal's board");
    return 1;
  }
  ce::board::HoldPowerKey(*board, static_cast<ce::DWORD>(ms));
  // Let a power-off or a wake-up that the press began settle.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  board->WaitUntil(
      [](ce::board::BoardState& s) {
        auto st = static_cast<ce::board::PowerState>(s.power_state);
        return st == ce::board::PowerState::kOn || st == ce::board::PowerState::kOff;
      },
      [&] { return std::chrono::steady_clock::now() < until; });
  std::printf("held the power key for %ld ms; the terminal is %s\n", ms,
              StateText(board->Read([](ce::board::BoardState& s) { return s.power_state; })));
  return 0;
}

}  // namespace

TERMSIM_COMMAND("press", "DIR power [MS]", "holds the terminal's power key (200 ms unless said)", RunPress);
