// What the decoding worker does with one frame of the exchange area: ZXing-C++
// first; where it finds nothing, ZBar for the symbologies it reads, its
// results given in ZXing-C++'s form (format, text, symbology identifier), so
// that the kit treats a symbol alike whichever decoder found it.
#pragma once
#include "decode_exchange.h"

namespace ce::decoderkit {

// Fills the reply of `area` from its request. Each returns the number of
// symbols it put there.
int DecodeFrame(ExchangeArea& area);
int DecodeWithZXing(ExchangeArea& area);
int DecodeWithZBar(ExchangeArea& area);

}  // namespace ce::decoderkit
