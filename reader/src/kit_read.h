// One read by the decoder kit, and the multi-step series built on it.
#pragma once
#include <cstdint>

#include "kxdecodece.h"
#include "reader_state.h"

namespace kx {

// Clears `read` and lets the kit read one code into it.
int ReadOnce(KitRead& read, std::uint32_t time_limit, KXKeepGoingFn keep_going);

// One read of a multi-step series kept in `store`: reads until the kit gives
// a code not yet delivered in the series (same bytes, length, code letter and
// modifier make a repeat; the AIM letter is not compared), stores it, counts
// it in the series counter and leaves it in `read`. All attempts share the
// one time limit, each getting what is left of it, and the keep-going
// function is asked between them (20 when it says stop; 10 when the time is
// up). A failed read ends the series.
int MultiStepRead(MultiStepStore& store, KitRead& read, std::uint32_t time_limit, KXKeepGoingFn keep_going);

// Ends the series: counter 0 and every store cleared.
void EndSeries();

}  // namespace kx
