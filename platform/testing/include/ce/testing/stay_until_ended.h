// For probe programs that must keep running until a test ends them (a kill,
// or a close request that the platform turns into the program's end): waits
// for a signal, takes no time meanwhile, and has nothing to time.
#pragma once
#include <unistd.h>

namespace ce::test {

[[noreturn]] inline void StayUntilEnded() {
  for (;;) ::pause();
}

}  // namespace ce::test
