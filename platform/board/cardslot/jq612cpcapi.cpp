// The card-slot library's two calls over the board's card-slot state, which
// every process of the terminal shares.
#include "jq612cpcapi.h"

#include "ce/board.h"
#include "ce/module.h"

extern "C" {

__attribute__((visibility("default"))) ce::BOOL Jq6xxCardRemove(ce::DWORD slot, ce::DWORD remove) {
  auto board = ce::board::Board::Current();
  if (!board) return 0;
  ce::board::SetCardOutOfService(*board, slot, remove != 0);
  return 1;
}

__attribute__((visibility("default"))) ce::BOOL Jq6xxIsCardRemove(ce::DWORD slot) {
  auto board = ce::board::Board::Current();
  return board && ce::board::CardOutOfService(*board, slot) ? 1 : 0;
}

}

CE_MODULE_EXPORTS({"Jq6xxCardRemove", 0, reinterpret_cast<void*>(&Jq6xxCardRemove)},
                  {"Jq6xxIsCardRemove", 0, reinterpret_cast<void*>(&Jq6xxIsCardRemove)})
