// Time between two readings of a 32-bit counter (the controller's counter or
// the millisecond tick count): a later reading `now`, an earlier `then`.
#pragma once
#include "ce/types.h"

namespace qvr {

inline ce::DWORD Elapsed(ce::DWORD now, ce::DWORD then) {
  if (now == then) return 0;
  if (now > then) return now - then;
  return now - then - 1;  // wrapped
}

}  // namespace qvr
