// The EEPROM: the terminal's hardware/eeprom.bin.
#include "ce/eeprom.h"

#include <fstream>

#include "ce/board.h"

namespace ce {

namespace {
constexpr DWORD kNoEeprom = 1;
constexpr DWORD kOutOfRange = 2;
}  // namespace

DWORD E2pRead(DWORD address, DWORD device, void* buffer, DWORD size) {
  auto board = board::Board::Current();
  if (!board || device != 0 || (buffer == nullptr && size != 0)) return kNoEeprom;
  std::ifstream in(board->EepromFile(), std::ios::binary);
  if (!in) return kNoEeprom;
  in.seekg(0, std::ios::end);
  const std::uint64_t length = static_cast<std::uint64_t>(in.tellg());
  // The sum is taken in 64 bits so that it cannot wrap: address 0xFFFFFFFF with size 2 gives
  // 0x100000001 and is refused, where 32 bits would give 1. A read ending exactly at the file's
  // length passes.
  if (std::uint64_t{address} + size > length) return kOutOfRange;
  in.seekg(address);
  in.read(static_cast<char*>(buffer), size);
  return in.gcount() == static_cast<std::streamsize>(size) ? 0 : kNoEeprom;
}

}  // namespace ce
