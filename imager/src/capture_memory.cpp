// The two frame buffers and their descriptor chains, the scan spaces the
// engine driver reserves and binds, capture arming, the row count, and the
// recovery of a stalled DMA channel.
#include <cstring>

#include "ce/virtual_memory.h"
#include "layer.h"

namespace imager {

namespace {

constexpr DWORD kFrameBuffer1 = 0xA1E26000, kFrameBuffer2 = 0xA1E71000;
constexpr DWORD kChain1 = kChainArea, kChain2 = kChainArea + kChainBytes;
constexpr DWORD kLineBufferEven = 0x10001000, kLineBufferOdd = 0x10001800;
constexpr DWORD kFlowCommand = 0xE0030020;  // 32 bytes, waits for the request line
constexpr DWORD kRestCommand = 0xC0030260;  // the other 608 bytes of the line
constexpr DWORD kRecoveryCommand = 0x00230020;
constexpr DWORD kLines = 480, kLineBytes = 640;

ScanSpace* SpaceOf(DWORD space) { return space == 1 || space == 2 ? &State().spaces[space - 1] : nullptr; }

void PutWord(BYTE* at, DWORD value) { std::memcpy(at, &value, 4); }

// The 960 descriptors of one chain (at `chain`, for the buffer at `buffer`)
// into the window that holds the chain area.
void WriteChain(BYTE* area, DWORD chain, DWORD buffer) {
  BYTE* out = area + (chain - kChainArea);
  for (DWORD j = 0; j < kLines; ++j) {
    const DWORD line_buffer = j % 2 == 0 ? kLineBufferEven : kLineBufferOdd;
    const DWORD at = chain + 32 * j;
    const DWORD next_line = j + 1 == kLines ? chain : chain + 32 * (j + 1);
    BYTE* d = out + 32 * j;
    PutWord(d + 0, at + 16);
    PutWord(d + 4, line_buffer);
    PutWord(d + 8, buffer + kLineBytes * j);
    PutWord(d + 12, kFlowCommand);
    PutWord(d + 16, next_line);
    PutWord(d + 20, line_buffer + 32);
    PutWord(d + 24, buffer + kLineBytes * j + 32);
    PutWord(d + 28, kRestCommand);
  }
}

}  // namespace

bool BuildChains() {
  LayerState& s = State();
  s.spaces[0].chain = kChain1;
  s.spaces[0].buffer = kFrameBuffer1;
  s.spaces[0].in_use = 0;
  s.spaces[1].chain = kChain2;
  s.spaces[1].buffer = kFrameBuffer2;
  s.spaces[1].in_use = 0;
  void* area = ce::VirtualAlloc(nullptr, kChainAreaBytes, ce::MEM_RESERVE, ce::PAGE_NOACCESS);
  if (!area) return false;
  if (!ce::VirtualCopy(area, reinterpret_cast<void*>(std::uintptr_t{kChainArea}), kChainAreaBytes,
                       ce::PAGE_READWRITE | ce::PAGE_NOCACHE)) {
    ce::VirtualFree(area, 0, ce::MEM_RELEASE);
    return false;
  }
  WriteChain(static_cast<BYTE*>(area), kChain1, kFrameBuffer1);
  WriteChain(static_cast<BYTE*>(area), kChain2, kFrameBuffer2);
  s.armed_chain = kChain1;
  ce::VirtualFree(area, 0, ce::MEM_RELEASE);
  return true;
}

DWORD AllocateScanSpace() {
  for (DWORD space = 1; space <= 2; ++space) {
    DWORD free = 0;
    if (SpaceOf(space)->in_use.compare_exchange_strong(free, 1)) return space;
  }
  return 0;
}

BOOL FreeScanSpace(DWORD space) {
  ScanSpace* s = SpaceOf(space);
  DWORD used = 1;
  return s && s->in_use.compare_exchange_strong(used, 0) ? 1 : 0;
}

BOOL BindScanSpace(DWORD space, void* address) {
  ScanSpace* s = SpaceOf(space);
  if (!State().ready || !s || !s->in_use || !address) return 0;
  return ce::VirtualCopy(address, reinterpret_cast<void*>(std::uintptr_t{s->buffer}), kFrameBufferBytes,
                         ce::PAGE_READWRITE);
}

BOOL UnbindScanSpace(DWORD, void* address) {
  if (!address) return 0;
  return ce::VirtualFree(address, kFrameBufferBytes, ce::MEM_DECOMMIT);
}

DWORD InitCapture(DWORD space) {
  LayerState& st = State();
  ScanSpace* s = SpaceOf(space);
  if (!st.ready || !s || !s->in_use || st.capture_armed) return 0;
  // The chain first: the vsync thread reads it once it sees the capture armed.
  st.armed_chain = s->chain;
  st.capture_armed = 1;
  Write(kBoard, kVsyncMask, 1);
  return 2;
}

DWORD ValidRows() {
  if (!State().ready) return 0;
  return (((Read(kDma, kDdadr) - 0x4000) & 0x7FFF) >> 5) % kLines;
}

void RecoveryTransfer() {
  LayerState& s = State();
  const DWORD target = s.armed_chain == kChain1 ? kFrameBuffer1 : kFrameBuffer2;
  Write(kDma, kDcsr, kDcsrNoFetch);
  Write(kDma, kDdadr, 0);
  Write(kDma, kDsadr, kLineBufferEven);
  Write(kDma, kDtadr, target);
  Write(kDma, kDcmd, kRecoveryCommand);
  SetBits(kDma, kDcsr, kDcsrRun);
}

}  // namespace imager
