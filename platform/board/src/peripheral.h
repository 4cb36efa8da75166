// A peripheral model: what a register window of the board reaches. Each model
// lives in its own file and registers its window(s) with BOARD_PERIPHERAL; a
// model keeps whatever the terminal's processes must share in the board's
// state (ce/board.h) and acts on writes there.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "ce/board.h"
#include "ce/types.h"

namespace ce::board {

class Peripheral {
 public:
  virtual ~Peripheral() = default;
  // `offset` from the window's base; `width` 1, 2 or 4 bytes.
  virtual DWORD Read(DWORD offset, int width) = 0;
  virtual void Write(DWORD offset, int width, DWORD value) = 0;
  // Consecutive bytes; models that can read a run at once override it.
  virtual void ReadBytes(DWORD offset, BYTE* out, DWORD count);
};

struct PeripheralWindow {
  AddressSpace space;
  DWORD base;
  DWORD size;
  bool kernel_only;  // reachable only in kernel mode (static kernel addresses)
  std::function<std::unique_ptr<Peripheral>(std::shared_ptr<Board>)> make;
};

bool RegisterPeripheral(PeripheralWindow window);

// A line of the interrupt controller: asserted while `asserted(state)`.
bool RegisterInterruptSource(DWORD sysintr, bool (*asserted)(const BoardState& state));

// Whether `sysintr` is bound to an event in this process (interrupts.h).
bool SysintrBound(DWORD sysintr);

// Virtual memory's use of the register windows (register_windows.cpp): the
// window at `address` of `space` (`size` bytes, within one peripheral's
// window) made reachable through the accessors at `at`, which the caller has
// reserved; false when nothing of the board is there.
bool MapWindowAt(std::uintptr_t at, AddressSpace space, DWORD address, DWORD size);
// Forgets every such window that starts in [at, at + size).
void UnmapWindowsIn(std::uintptr_t at, std::size_t size);

// Sub-word access to a 32-bit register: the bytes of `offset`'s word that an
// access of `width` reaches.
inline DWORD WidthMask(DWORD offset, int width) {
  const DWORD bits = width >= 4 ? 0xFFFFFFFFu : ((1u << (8 * width)) - 1);
  return bits << (8 * (offset & 3));
}
inline DWORD ReadPart(DWORD word, DWORD offset, int width) {
  return (word & WidthMask(offset, width)) >> (8 * (offset & 3));
}
inline DWORD MergePart(DWORD word, DWORD offset, int width, DWORD value) {
  const DWORD mask = WidthMask(offset, width);
  return (word & ~mask) | ((value << (8 * (offset & 3))) & mask);
}

}  // namespace ce::board

#define BOARD_CONCAT_INNER_(a, b) a##b
#define BOARD_CONCAT_(a, b) BOARD_CONCAT_INNER_(a, b)
#define BOARD_PERIPHERAL(...)                                                               \
  static const bool BOARD_CONCAT_(board_peripheral_registered_, __LINE__) [[maybe_unused]] = \
      ::ce::board::RegisterPeripheral(::ce::board::PeripheralWindow{__VA_ARGS__})
#define BOARD_INTERRUPT_SOURCE(sysintr, fn)                                                    \
  static const bool BOARD_CONCAT_(board_interrupt_registered_, __LINE__) [[maybe_unused]] = \
      ::ce::board::RegisterInterruptSource(sysintr, fn)
