// The windows of the imaging engine's peripherals in the kernel's fixed
// addresses (GPIO, the I2C unit's page, the DMA controller, PWM 1, the
// clocks manager), and the vsync interrupt line. The board's imager control
// registers are reached through the board registers' window
// (board_registers.cpp).
#include "imager_hardware.h"
#include "peripheral.h"

namespace ce::board {

namespace {

using ReadFn = DWORD (ImagerHardware::*)(DWORD);
using WriteFn = void (ImagerHardware::*)(DWORD, DWORD);

// 32-bit registers; byte and halfword accesses reach parts of them.
class ImagerBlock : public Peripheral {
 public:
  ImagerBlock(std::shared_ptr<Board> board, ReadFn read, WriteFn write)
      : imager_(ImagerHardware::Of(board)), read_(read), write_(write) {}
  DWORD Read(DWORD offset, int width) override { return ReadPart((*imager_.*read_)(offset & ~3u), offset, width); }
  void Write(DWORD offset, int width, DWORD value) override {
    const DWORD word = offset & ~3u;
    (*imager_.*write_)(word, width == 4 ? value : MergePart((*imager_.*read_)(word), offset, width, value));
  }

 private:
  std::shared_ptr<ImagerHardware> imager_;
  ReadFn read_;
  WriteFn write_;
};

template <ReadFn R, WriteFn W>
std::unique_ptr<Peripheral> Make(std::shared_ptr<Board> board) {
  return std::make_unique<ImagerBlock>(std::move(board), R, W);
}

bool VsyncAsserted(const BoardState& s) { return s.imager.vsync_latched && s.imager.vsync_enabled; }

}  // namespace

BOARD_PERIPHERAL(AddressSpace::kKernel, kGpioKernel, kBlockSize, true,
                 Make<&ImagerHardware::ReadGpio, &ImagerHardware::WriteGpio>);
BOARD_PERIPHERAL(AddressSpace::kKernel, kI2cKernel, kBlockSize, true,
                 Make<&ImagerHardware::ReadI2c, &ImagerHardware::WriteI2c>);
BOARD_PERIPHERAL(AddressSpace::kKernel, kDmaKernel, kBlockSize, true,
                 Make<&ImagerHardware::ReadDma, &ImagerHardware::WriteDma>);
BOARD_PERIPHERAL(AddressSpace::kKernel, kPwm1Kernel, kBlockSize, true,
                 Make<&ImagerHardware::ReadPwm, &ImagerHardware::WritePwm>);
BOARD_PERIPHERAL(AddressSpace::kKernel, kClocksKernel, kBlockSize, true,
                 Make<&ImagerHardware::ReadClocks, &ImagerHardware::WriteClocks>);
BOARD_INTERRUPT_SOURCE(kImagerSysintr, VsyncAsserted);

}  // namespace ce::board
