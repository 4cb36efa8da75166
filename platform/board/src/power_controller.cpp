// The power management controller: its register file, the latched events and
// their interrupt line, the ticking counter, the reset register, and the power
// key as the board's own part presses it.
#include <algorithm>
#include <atomic>

#include "ce/clock.h"
#include "peripheral.h"
#include "test_hooks.h"

namespace ce::board {

namespace {

// The value of register 0xA4: written into 0xA0 it resets the terminal.
constexpr DWORD kResetKeyValue = 0x0000C1A5;

DWORD Counter() {
  static std::atomic<DWORD> drift{0};
  DWORD ticks = static_cast<DWORD>(TheClock().NowMs() / kPmcCounterTickMs);
  if (hooks::CounterUnstable()) ticks += drift.fetch_add(1) + 1;
  return ticks;
}

DWORD RegisterValue(const BoardState& s, DWORD word_offset) {
  switch (word_offset) {
    case kPmcStatus: return s.pmc_status;
    case kPmcPending: return s.pmc_pending;
    case kPmcCauses: return s.pmc_pending & s.pmc[kPmcEnable / 4];
    case kPmcResetKey: return kResetKeyValue;
    case kPmcCounter: return Counter();
    default: return s.pmc[word_offset / 4];
  }
}

class PowerController : public Peripheral {
 public:
  explicit PowerController(std::shared_ptr<Board> board) : board_(std::move(board)) {}

  DWORD Read(DWORD offset, int width) override {
    const DWORD word = offset & ~3u;
    return ReadPart(board_->Read([&](BoardState& s) { return RegisterValue(s, word); }), offset, width);
  }

  void Write(DWORD offset, int width, DWORD value) override {
    const DWORD word = offset & ~3u;
    bool reset = false;
    board_->Change([&](BoardState& s) {
      DWORD& reg = s.pmc[word / 4];
      switch (word) {
        case kPmcPending: {  // each bit written clears that event
          const DWORD cleared = MergePart(0, offset, width, value);
          s.pmc_pending &= ~cleared;
          // The controller repeats the power key's event for as long as the
          // key is down: acknowledged while held, it is there again at once.
          if (s.pmc_status & kPmcPowerKeyBit) s.pmc_pending |= cleared & kPmcPowerKeyBit;
          break;
        }
        case kPmcStatus:
        case kPmcCauses:
        case kPmcResetKey:
        case kPmcCounter:
          break;  // read-only
        case kPmcReset:
          reg = MergePart(reg, offset, width, value);
          reset = reg == kResetKeyValue;
          break;
        default:
          reg = MergePart(reg, offset, width, value);
          break;
      }
    });
    if (reset) hooks::ControllerResets();
  }

 private:
  std::shared_ptr<Board> board_;
};

bool PowerControllerLine(const BoardState& s) { return (s.pmc_pending & s.pmc[kPmcEnable / 4]) != 0; }

}  // namespace

BOARD_PERIPHERAL(AddressSpace::kPhysical, kPowerControllerBase, kPowerControllerSize, false,
                 [](std::shared_ptr<Board> b) -> std::unique_ptr<Peripheral> {
                   return std::make_unique<PowerController>(std::move(b));
                 });
BOARD_INTERRUPT_SOURCE(kPowerControllerSysintr, &PowerControllerLine);

void RaisePowerControllerEvents(Board& board, DWORD bits) {
  board.Change([&](BoardState& s) { s.pmc_pending |= bits; });
}

void SetPowerControllerStatus(Board& board, DWORD bits, bool on) {
  board.Change([&](BoardState& s) { s.pmc_status = on ? (s.pmc_status | bits) : (s.pmc_status & ~bits); });
}

DWORD PowerControllerRegister(Board& board, DWORD offset) {
  return ReadPart(board.Read([&](BoardState& s) { return RegisterValue(s, offset & ~3u); }), offset, 4);
}

void HoldPowerKey(Board& board, DWORD ms, const std::function<bool()>& keep_holding) {
  // The key wakes a terminal that is off.
  RequestWake(board, WakeSource::kPowerKey);
  SetPowerControllerStatus(board, kPmcPowerKeyBit, true);
  // The controller repeats the key's event while the key is held.
  for (DWORD held = 0;;) {
    RaisePowerControllerEvents(board, kPmcPowerKeyBit);
    if (held >= ms || (keep_holding && !keep_holding())) break;
    const DWORD step = std::min(kPmcPowerKeyRepeatMs, ms - held);
    Sleep(step);
    held += step;
  }
  SetPowerControllerStatus(board, kPmcPowerKeyBit, false);
}

}  // namespace ce::board
