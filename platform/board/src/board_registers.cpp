// The board's own registers (the input register with the charger bit) and the
// processor's interrupt controller window, which the drivers map but do not
// otherwise use.
#include <array>
#include <mutex>

#include "imager_hardware.h"
#include "peripheral.h"

namespace ce::board {

namespace {

bool IsImagerControl(DWORD offset) { return offset >= kImagerControlFirst && offset < kImagerControlLast + 4; }

// The input register, and the imager control logic at 0xB00..0xB4C.
class BoardRegisters : public Peripheral {
 public:
  explicit BoardRegisters(std::shared_ptr<Board> board) : board_(std::move(board)) {}
  DWORD Read(DWORD offset, int width) override {
    if (IsImagerControl(offset)) return ReadPart(Imager().ReadControl(offset & ~3u), offset, width);
    if ((offset & ~3u) != kBoardInputOffset) return 0;
    return ReadPart(board_->Read([](BoardState& s) { return s.board_input; }), offset, width);
  }
  void Write(DWORD offset, int width, DWORD value) override {
    if (!IsImagerControl(offset)) return;  // the input register is read-only
    ImagerHardware& imager = Imager();
    const DWORD word = offset & ~3u;
    imager.WriteControl(word, width == 4 ? value : MergePart(imager.ReadControl(word), offset, width, value));
  }

 private:
  ImagerHardware& Imager() {
    if (!imager_) imager_ = ImagerHardware::Of(board_);
    return *imager_;
  }
  std::shared_ptr<Board> board_;
  std::shared_ptr<ImagerHardware> imager_;
};

// Registers that keep what is written.
class PlainRegisters : public Peripheral {
 public:
  DWORD Read(DWORD offset, int width) override {
    std::lock_guard g(lock_);
    return ReadPart(words_[(offset / 4) % words_.size()], offset, width);
  }
  void Write(DWORD offset, int width, DWORD value) override {
    std::lock_guard g(lock_);
    DWORD& w = words_[(offset / 4) % words_.size()];
    w = MergePart(w, offset, width, value);
  }

 private:
  std::mutex lock_;
  std::array<DWORD, kInterruptControllerSize / 4> words_{};
};

}  // namespace

BOARD_PERIPHERAL(AddressSpace::kKernel, kBoardRegistersKernel, kBoardRegistersSize, true,
                 [](std::shared_ptr<Board> b) -> std::unique_ptr<Peripheral> {
                   return std::make_unique<BoardRegisters>(std::move(b));
                 });
BOARD_PERIPHERAL(AddressSpace::kPhysical, kInterruptControllerBase, kInterruptControllerSize, false,
                 [](std::shared_ptr<Board>) -> std::unique_ptr<Peripheral> {
                   return std::make_unique<PlainRegisters>();
                 });

void SetChargerConnected(Board& board, bool connected) {
  board.Change([&](BoardState& s) { s.board_input = connected ? (s.board_input | kChargerBit) : (s.board_input & ~kChargerBit); });
}

}  // namespace ce::board
