// What KXSet knows of each symbology: the name its details page lists, the
// lengths it offers, the labels of its options, and the symbologies of each
// page in page order.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "symbology_id.h"

namespace kxset {

// One symbology's whole setup as KXSet keeps it: the options in the
// symbology's fixed order (places without an option hold 0); Min and Max
// only for symbologies with lengths. Code 39's append flag, which no page
// shows, is kept as it was read and written back as it is.
struct SymbologySettings {
  std::uint32_t Enable = 0;
  std::uint16_t Min = 0;
  std::uint16_t Max = 0;
  std::uint32_t Option[7] = {};
  std::uint32_t Append = 0;
  bool operator==(const SymbologySettings&) const = default;
};

inline constexpr int kMaxOptions = 7;

struct SymbologyRow {
  std::u16string_view name;        // in the details list; empty for symbologies it does not list
  bool lengths = false;            // whether the details page offers Min and Max
  std::uint16_t lowest = 0;        // the range of both length controls
  std::uint16_t highest = 0;
  std::span<const unsigned> options;  // the string id of each option's label, in option order
};

// The row of `id` (0..33).
const SymbologyRow& SymbologyOptionRow(int id);

// The symbologies of the pages, in page order.
std::span<const int> OneDimensionalIds();  // 14, the 1D page
std::span<const int> TwoDimensionalIds();  // 11, the 2D page
std::span<const int> PostalIds();          // 7, the postal page
std::span<const int> DetailsIds();         // 25, the details page's list

}  // namespace kxset
