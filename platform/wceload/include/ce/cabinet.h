// Cabinet files (Microsoft CAB) over libgcab: read whole into memory, with
// limits, and written (tests, the build's tools).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce {

struct CabinetMember {
  std::string name;   // as stored (8-bit, usually ASCII)
  std::string bytes;  // the member's content
};

// Members larger than this, or more of them than kMaxCabinetMembers, refuse
// the cabinet before anything is decompressed.
inline constexpr std::size_t kMaxCabinetBytes = 64u << 20;
inline constexpr std::size_t kMaxCabinetMembers = 4096;

// The members of a cabinet, or nullopt with `error` saying why it cannot be
// read (not a cabinet, damaged, too large).
std::optional<std::vector<CabinetMember>> ReadCabinet(std::string_view file, std::string* error);

// A cabinet of the members (MSZIP compressed), or nullopt.
std::optional<std::string> WriteCabinet(const std::vector<CabinetMember>& members);

}  // namespace ce
