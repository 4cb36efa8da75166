// Init step: the terminal's board (hardware/): its state and shared RAM with
// the board's start-up values, a flash information block with an identity
// code of its own, and an EEPROM of zeros (no speed limit).
#include <fstream>
#include <random>

#include "ce/board.h"
#include "command.h"

namespace {

constexpr int kUserIdWord = 8;
constexpr int kDeviceIdWord = 22;

// 16 characters, two to a 16-bit word, the first of each pair in the high byte.
std::string FlashInfoBlock(const std::string& identity) {
  std::string block(ce::board::kFlashInfoSize, '\xFF');
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t word = kDeviceIdWord + i / 2;
    block[2 * word + (i % 2 == 0 ? 1 : 0)] = identity[i];
  }
  block[2 * kUserIdWord] = 0;
  block[2 * kUserIdWord + 1] = 0;
  return block;
}

std::string NewIdentity() {
  std::random_device rd;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string id = "SIM-";
  while (id.size() < 16) id += "0123456789ABCDEF"[digit(rd)];
  return id;
}

bool WriteIfMissing(const std::filesystem::path& file, const std::string& content) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return true;
  std::ofstream out(file, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

bool AddBoard(const termsim::InitContext& ctx) {
  auto board = ce::board::Board::Of(ctx.root);
  if (!board) {
    termsim::Complain("cannot make the terminal's board in " + (ctx.root / "hardware").string());
    return false;
  }
  if (!WriteIfMissing(board->FlashInfoFile(), FlashInfoBlock(NewIdentity())) ||
      !WriteIfMissing(board->EepromFile(), std::string(256, '\0'))) {
    termsim::Complain("cannot write the board's flash and EEPROM files");
    return false;
  }
  return true;
}

}  // namespace

TERMSIM_INIT_STEP(5, "board", AddBoard);
