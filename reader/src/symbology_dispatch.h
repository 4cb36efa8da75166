// One symbology's whole setup as one record, read or written through the
// symbology's own getter and setter (the settings file reads and writes
// symbologies this way).
#pragma once
#include <cstdint>

namespace kx {

// SymbologySettings: the options in the symbology's fixed order (places
// without an option hold 0); Min and Max only for symbologies with lengths.
struct SymbologySettings {
  std::uint32_t Enable;
  std::uint16_t Min;
  std::uint16_t Max;
  std::uint32_t Option[7];
};

// Reads the setup of symbology `id` (flag 1 current, 0 the kit's defaults).
// 0 or the first failing result; 15 for an id outside 0..33.
int GetSymbologySetup(int id, std::uint32_t flag, SymbologySettings* out);
// Enables (Enable 1) or disables (anything else) symbology `id`, then sends
// its setup where it has a setter. 0 or the first failing result; 15 for an
// id outside 0..33.
int SetSymbologySetup(int id, const SymbologySettings* in);

}  // namespace kx
