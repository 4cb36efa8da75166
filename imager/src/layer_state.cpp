/*
 * Holds the one layer state and reaches registers through its window table, so a window must be
 * mapped before Read or Write uses it.
 */
#include "layer_state.h"

#include <cstdarg>
#include <cstdio>

#include "ce/register_access.h"

namespace imager {

LayerState& State() {
  static LayerState state;
  return state;
}

DWORD Read(Window w, DWORD offset) {
  return ce::READ_REGISTER_ULONG(reinterpret_cast<volatile DWORD*>(State().window[w] + offset));
}

void Write(Window w, DWORD offset, DWORD value) {
  ce::WRITE_REGISTER_ULONG(reinterpret_cast<volatile DWORD*>(State().window[w] + offset), value);
}

// Leaves the mask register at 1, whatever it held before.
void Acknowledge() {
  Write(kBoard, kVsyncMask, 0);
  Write(kBoard, kAcknowledge, 1);
  Write(kBoard, kVsyncMask, 1);
}

// The volatile counter keeps the compiler from dropping the empty loop; 3 units make 300,000
// passes.
void BusyWait(DWORD units) {
  for (DWORD u = 0; u < units; ++u) {
    volatile DWORD i = 1000 * 100;
    while (i != 0) i = i - 1;
  }
}

void DebugLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace imager
