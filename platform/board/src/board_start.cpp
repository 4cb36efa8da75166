// The board at a start of the terminal.
#include "ce/board.h"
#include "ce/kernel_io_control.h"

namespace ce::board {

void StartBoard(Board& board, bool soft) {
  board.Change([&](BoardState& s) {
    s.power_state = static_cast<std::uint32_t>(PowerState::kOn);
    s.wake_request = 0;
    s.pmc_pending = 0;
    s.pmc[kPmcEnable / 4] = 0;
    s.cpu_speed = HAL_CPU_SPEED_NORMAL;
    s.display_turned = 0;
    s.cards_out_of_service = 0;
    for (FlashBlock& b : s.flash) {
      b.mode = 0;
      b.busy = 0;
    }
    if (soft) ++s.soft_resets;
  });
  // Every card is in service: the platform detects the one in slot 0.
  DetectSlot0Card(board);
}

}  // namespace ce::board
