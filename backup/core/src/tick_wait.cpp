/*
 * Yields until ms milliseconds have passed; the unsigned difference stays right across a
 * tick-counter wrap.
 */
#include <thread>

#include "ce/clock.h"
#include "mirrel/progress.h"

namespace mirrel {

void TickWait(ce::DWORD ms) {
  const ce::DWORD start = ce::GetTickCount();
  while (static_cast<ce::DWORD>(ce::GetTickCount() - start) < ms) std::this_thread::yield();
}

}  // namespace mirrel
