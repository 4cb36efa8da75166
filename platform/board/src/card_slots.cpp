// The card-slot library's state: which slots' cards are out of service.
#include "ce/board.h"
#include "test_hooks.h"

namespace ce::board {

namespace {
constexpr DWORD kSlots = 32;
}

void SetCardOutOfService(Board& board, DWORD slot, bool out) {
  hooks::CardSlotCalled(slot, out ? 1 : 0);
  if (slot >= kSlots) return;
  board.Change([&](BoardState& s) {
    s.cards_out_of_service = out ? (s.cards_out_of_service | (1u << slot)) : (s.cards_out_of_service & ~(1u << slot));
  });
}

bool CardOutOfService(Board& board, DWORD slot) {
  hooks::CardSlotCalled(slot, -1);
  if (slot >= kSlots) return false;
  return board.Read([&](BoardState& s) { return (s.cards_out_of_service & (1u << slot)) != 0; });
}

}  // namespace ce::board
