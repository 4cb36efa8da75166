// Channel 0 of the processor's DMA controller, with request line 0 mapped to
// it: descriptor fetch from memory, flow control on the source (a transfer
// waits for the request line), the no-descriptor mode, the status bits, and
// a bus error on an address where nothing is. Called under the imager
// hardware's lock (imager_hardware.h).
#pragma once
#include <functional>

#include "ce/types.h"

namespace ce::board {

// Register offsets in the controller's window.
inline constexpr DWORD kDmaStatus0 = 0x000;        // DCSR0
inline constexpr DWORD kDmaRequestMap0 = 0x100;    // DRCMR0
inline constexpr DWORD kDmaDescriptor0 = 0x200;    // DDADR0
inline constexpr DWORD kDmaSource0 = 0x204;        // DSADR0
inline constexpr DWORD kDmaTarget0 = 0x208;        // DTADR0
inline constexpr DWORD kDmaCommand0 = 0x20C;       // DCMD0

inline constexpr DWORD kDcsrRun = 1u << 31;
inline constexpr DWORD kDcsrNoDescriptorFetch = 1u << 30;
inline constexpr DWORD kDcsrStopIrqEnable = 1u << 29;
inline constexpr DWORD kDcsrRequestPending = 1u << 8;
inline constexpr DWORD kDcsrStopped = 1u << 3;
inline constexpr DWORD kDcsrEndInterrupt = 1u << 2;
inline constexpr DWORD kDcsrStartInterrupt = 1u << 1;
inline constexpr DWORD kDcsrBusError = 1u << 0;

inline constexpr DWORD kDcmdIncrementSource = 1u << 31;
inline constexpr DWORD kDcmdIncrementTarget = 1u << 30;
inline constexpr DWORD kDcmdFlowSource = 1u << 29;
inline constexpr DWORD kDcmdFlowTarget = 1u << 28;
inline constexpr DWORD kDcmdEndIrqEnable = 1u << 21;
inline constexpr DWORD kDcmdLengthMask = 0x1FFF;

inline constexpr DWORD kRequestMapValid = 0x80;

// The memory the channel reaches on the bus: a run of bytes at a bus
// address, or null when nothing is there (a bus error).
struct DmaBus {
  std::function<BYTE*(DWORD address, DWORD size)> at;
};

class DmaChannel {
 public:
  explicit DmaChannel(DmaBus bus) : bus_(std::move(bus)) {}

  DWORD Read(DWORD offset) const;
  void Write(DWORD offset, DWORD value);

  // Request line 0 rises (a line waits in the line buffer): the channel
  // serves it when it waits for it, else the request stays pending.
  void Request();
  bool Running() const { return (status_ & kDcsrRun) != 0; }
  // Transfers that ended since the channel was made (for the board's counts).
  std::uint64_t Transfers() const { return transfers_; }

 private:
  void Run();
  bool Fetch();
  bool Transfer();
  void Stop(DWORD with);

  DmaBus bus_;
  DWORD status_ = kDcsrStopped;
  DWORD request_map_ = 0;
  DWORD descriptor_ = 0, source_ = 0, target_ = 0, command_ = 0;
  bool loaded_ = false;  // a descriptor (or the registers, without fetch) awaits its transfer
  bool request_ = false;
  std::uint64_t transfers_ = 0;
};

}  // namespace ce::board
