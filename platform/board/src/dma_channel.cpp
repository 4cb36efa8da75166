/*
 * Moves data between bus addresses as the channel's registers and descriptors direct,
 * synchronously inside the caller's Write or Request. Both lead to Run, which loops over Fetch and
 * Transfer until the channel stops or has to wait for the request line. loaded_ links the steps:
 * it is set when the registers describe a transfer still to be done, and Transfer clears it so
 * that Run goes on to the next descriptor or stops. An address the bus can't resolve ends the run
 * through Stop with the bus error bit.
 */
#include "dma_channel.h"

#include <cstring>

namespace ce::board {

DWORD DmaChannel::Read(DWORD offset) const {
  switch (offset) {
    // The pending bit is derived from request_ on each read and is never stored in status_.
    case kDmaStatus0: return status_ | (request_ ? kDcsrRequestPending : 0);
    case kDmaRequestMap0: return request_map_;
    case kDmaDescriptor0: return descriptor_;
    case kDmaSource0: return source_;
    case kDmaTarget0: return target_;
    case kDmaCommand0: return command_;
    default: return 0;
  }
}

void DmaChannel::Write(DWORD offset, DWORD value) {
  switch (offset) {
    case kDmaStatus0: {
      // Interrupt bits are cleared by writing them as 1.
      status_ &= ~(value & (kDcsrEndInterrupt | kDcsrStartInterrupt | kDcsrBusError));
      // These two bits take whatever each status write carries, so a write that omits them turns
      // them off.
      const DWORD kept = kDcsrNoDescriptorFetch | kDcsrStopIrqEnable;
      status_ = (status_ & ~kept) | (value & kept);
      const bool run = (value & kDcsrRun) != 0;
      // A write without the run bit stops the channel, so acknowledging an interrupt on a channel
      // that waits for a request must carry the run bit too. Writing it while running restarts
      // nothing.
      if (!run) {
        status_ &= ~kDcsrRun;
        status_ |= kDcsrStopped;
        loaded_ = false;
      } else if (!Running()) {
        status_ = (status_ | kDcsrRun) & ~kDcsrStopped;
        // Without descriptor fetch the registers are the transfer.
        loaded_ = (status_ & kDcsrNoDescriptorFetch) != 0;
        Run();
      }
      break;
    }
    case kDmaRequestMap0: request_map_ = value & 0x8F; break;
    // The address registers are the program's while the channel is stopped.
    case kDmaDescriptor0: if (!Running()) descriptor_ = value; break;
    case kDmaSource0: if (!Running()) source_ = value; break;
    case kDmaTarget0: if (!Running()) target_ = value; break;
    case kDmaCommand0: if (!Running()) command_ = value; break;
    default: break;
  }
}

// Accepts the line only when the map is valid and names channel 0: 0x80 passes, 0x81 does not. The
// request is a single flag, so two that arrive before service count as one.
void DmaChannel::Request() {
  if ((request_map_ & kRequestMapValid) == 0 || (request_map_ & 0x1F) != 0) return;  // not ours
  request_ = true;
  Run();
}

// Adds `with` to the status and keeps interrupt bits already set; a loaded transfer is dropped.
void DmaChannel::Stop(DWORD with) {
  status_ = (status_ & ~kDcsrRun) | kDcsrStopped | with;
  loaded_ = false;
}

bool DmaChannel::Fetch() {
  // Descriptors are 16-byte aligned, so the low bits are masked off. The first word then replaces
  // descriptor_, and Run tests its stop bit only after this descriptor's own transfer.
  const DWORD at = descriptor_ & ~0xFu;
  BYTE* d = bus_.at(at, 16);
  if (!d) {
    Stop(kDcsrBusError);
    return false;
  }
  DWORD words[4];
  std::memcpy(words, d, sizeof words);
  descriptor_ = words[0];
  source_ = words[1];
  target_ = words[2];
  command_ = words[3];
  loaded_ = true;
  return true;
}

bool DmaChannel::Transfer() {
  const DWORD length = command_ & kDcmdLengthMask;
  const bool inc_source = (command_ & kDcmdIncrementSource) != 0;
  const bool inc_target = (command_ & kDcmdIncrementTarget) != 0;
  // A zero length touches no memory, but still counts as a transfer and can raise the end
  // interrupt.
  if (length) {
    // Without increment the same 32-byte burst is read or written again.
    BYTE* from = bus_.at(source_, inc_source ? length : 32u < length ? 32u : length);
    // Both ends are resolved before any byte moves, so a bus error leaves memory and the address
    // registers unchanged.
    BYTE* to = bus_.at(target_, inc_target ? length : 32u < length ? 32u : length);
    if (!from || !to) {
      Stop(kDcsrBusError);
      return false;
    }
    if (inc_source && inc_target) {
      std::memmove(to, from, length);
    } else {
      const DWORD burst = 32u < length ? 32u : length;
      // With a length of 80 the bursts are 32, 32 and 16 bytes; a fixed side starts at its base
      // address each time.
      for (DWORD done = 0; done < length; done += burst) {
        const DWORD n = burst < length - done ? burst : length - done;
        std::memmove(to + (inc_target ? done : 0), from + (inc_source ? done : 0), n);
      }
    }
    if (inc_source) source_ += length;
    if (inc_target) target_ += length;
  }
  ++transfers_;
  if (command_ & kDcmdEndIrqEnable) status_ |= kDcsrEndInterrupt;
  loaded_ = false;
  return true;
}

void DmaChannel::Run() {
  while (Running()) {
    const bool no_fetch = (status_ & kDcsrNoDescriptorFetch) != 0;
    if (!loaded_) {
      if (no_fetch) {
        Stop(0);  // the one transfer of the registers is done
        return;
      }
      if (descriptor_ & 1) {
        Stop(0);  // the stop bit of the chain
        return;
      }
      if (!Fetch()) return;
    }
    // Each flow-controlled transfer uses up one request. When none is pending, loaded_ stays set,
    // so the next Request resumes here without fetching the descriptor again.
    if (command_ & kDcmdFlowSource) {
      if (!request_) return;  // waits for the request line
      request_ = false;
    } else if (no_fetch && request_) {
      request_ = false;  // a burst from the line buffer drains it
    }
    if (!Transfer()) return;
  }
}

}  // namespace ce::board
