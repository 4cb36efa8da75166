// The flash: a 32-bit bus of two 16-bit devices in 256 KB blocks, with block
// lock commands and the status register, and the flash information block,
// whose content is the terminal's hardware/flash-info.bin (erased, 0xFF, where
// the file has nothing).
#include <algorithm>
#include <cstring>
#include <fstream>

#include "peripheral.h"
#include "test_hooks.h"

namespace ce::board {

namespace {

enum Mode : std::uint8_t { kReadArray = 0, kReadStatus = 1, kLockSetup = 2 };

constexpr DWORD kInfoOffset = kFlashInfoKernel - kFlashKernelBase;
// Status reads a block stays busy after a lock or unlock.
constexpr std::uint8_t kBusyReads = 2;
constexpr DWORD kReadyBit = 0x80;

class Flash : public Peripheral {
 public:
  explicit Flash(std::shared_ptr<Board> board) : board_(std::move(board)) {}

  DWORD Read(DWORD offset, int width) override {
    const int block = static_cast<int>(offset / kFlashBlockSize);
    DWORD status = 0;
    bool array = false;
    board_->Change([&](BoardState& s) {
      FlashBlock& b = s.flash[block];
      if (b.mode == kReadArray) {
        array = true;
        return;
      }
      const bool hangs = hooks::FlashHangs();
      status = (b.busy == 0 && !hangs) ? kReadyBit : 0;
      if (b.busy > 0 && !hangs) --b.busy;
    });
    if (!array) return width >= 4 ? (status << 16) | status : status;  // both devices answer
    BYTE bytes[4];
    ReadArray(offset, bytes, static_cast<DWORD>(width));
    DWORD v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes[i];
    return v;
  }

  void Write(DWORD offset, int width, DWORD value) override {
    // Every command goes to both devices; anything else is not a command.
    const DWORD low = value & 0xFFFF;
    if (width == 4 && (value >> 16) != low) return;
    const BYTE command = static_cast<BYTE>(low);
    const int block = static_cast<int>(offset / kFlashBlockSize);
    board_->Change([&](BoardState& s) {
      FlashBlock& b = s.flash[block];
      if (b.mode == kLockSetup) {
        if (command == 0x01) b.locked = 1;
        if (command == 0xD0) b.locked = 0;
        b.mode = kReadStatus;
        b.busy = kBusyReads;
        return;
      }
      switch (command) {
        case 0x60: b.mode = kLockSetup; break;
        case 0x70: b.mode = kReadStatus; break;
        case 0x50: break;  // clear status: nothing is kept but ready
        case 0xFF: b.mode = kReadArray; break;
        default: break;
      }
    });
  }

  void ReadBytes(DWORD offset, BYTE* out, DWORD count) override {
    const int block = static_cast<int>(offset / kFlashBlockSize);
    const bool array = board_->Read([&](BoardState& s) { return s.flash[block].mode == kReadArray; });
    if (!array) return Peripheral::ReadBytes(offset, out, count);
    ReadArray(offset, out, count);
  }

 private:
  // Array content: the information block from its file, erased elsewhere.
  void ReadArray(DWORD offset, BYTE* out, DWORD count) {
    std::memset(out, 0xFF, count);
    const std::uint64_t end = std::uint64_t{offset} + count;
    if (end <= kInfoOffset || offset >= kInfoOffset + kFlashInfoSize) return;
    const DWORD from = std::max(offset, kInfoOffset);
    const DWORD to = static_cast<DWORD>(std::min<std::uint64_t>(end, kInfoOffset + kFlashInfoSize));
    std::ifstream in(board_->FlashInfoFile(), std::ios::binary);
    if (!in) return;
    in.seekg(from - kInfoOffset);
    in.read(reinterpret_cast<char*>(out + (from - offset)), to - from);
    const auto got = static_cast<DWORD>(std::max<std::streamsize>(in.gcount(), 0));
    // Past the file's end the flash stays erased.
    std::memset(out + (from - offset) + got, 0xFF, (to - from) - got);
  }

  std::shared_ptr<Board> board_;
};

}  // namespace

BOARD_PERIPHERAL(AddressSpace::kKernel, kFlashKernelBase, kFlashBlocks * kFlashBlockSize, true,
                 [](std::shared_ptr<Board> b) -> std::unique_ptr<Peripheral> {
                   return std::make_unique<Flash>(std::move(b));
                 });

}  // namespace ce::board
