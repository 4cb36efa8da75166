// Fixed-width types that the platform's calls and the set's records use.
#pragma once
#include <cstdint>

namespace ce {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;  // 1 for success, 0 for failure, as the platform's calls answer
using UINT = std::uint32_t;

}  // namespace ce
