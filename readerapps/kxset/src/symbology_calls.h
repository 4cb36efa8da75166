// One symbology's setup between KXSet's working copy and the code reader
// library: read with the symbology's own get function, written by enabling
// or disabling it and calling its setup function.
#pragma once
#include <cstdint>

#include "symbology_table.h"

namespace kxset {

// Reads symbology `id` (flag 1 the current setup, 0 the defaults) into `out`.
// The library's result; -1 for OCR (15), which has its own page; 15 for an
// id outside 0..33. UPC-E1 (22) is not read (0): it goes with UPC-E.
int GetSymbologySettings(int id, std::uint32_t flag, SymbologySettings* out);

// Enables (Enable 1) or disables symbology `id` (UPC-E also switches UPC-E1),
// then sends its setup where it has a setup function. 0, the first failing
// result, or 15 for an id outside 0..33.
int SetSymbologySettings(int id, const SymbologySettings& in);

}  // namespace kxset
