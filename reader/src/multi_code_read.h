// Multi-code reading: several different codes collected in one read and
// joined, with the separator between them, into one text.
#pragma once
#include <cstdint>

#include "good_read_indication.h"
#include "kxdecodece.h"

namespace kx {

// Collects up to Read Times codes in one call of the kit and hands the
// joined text and the identifiers of the last code to the caller (also when
// fewer were collected). Result: the kit's own failure code when the kit
// failed, 10 when it ended with too few codes, 9 when the caller's buffers
// cannot be written, else 0 (with the good-read indication).
int MultiCodeRead(std::uint32_t time_limit, char16_t* message, char16_t* code_id, char16_t* aim_id,
                  char16_t* aim_modifier, std::uint16_t* length, KXKeepGoingFn keep_going,
                  const IndicatorWishes& wishes);

}  // namespace kx
