// Byte order and dotted-decimal addresses (the platform's names; written out
// here because the host's own forms are macros).
#include <cstdint>

#include "ce/socket.h"

namespace ce {

// Lays the value out high byte first in memory and reads those bytes back as an integer, so the
// same code holds on a host of either byte order. On a little-endian host 0x1234 becomes 0x3412.
std::uint16_t htons(std::uint16_t v) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  std::uint16_t out;
  __builtin_memcpy(&out, bytes, sizeof out);
  return out;
}
// Swapping twice restores the value, and leaving it alone does too, so one function serves both
// directions.
std::uint16_t ntohs(std::uint16_t v) { return htons(v); }

std::uint32_t htonl(std::uint32_t v) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  std::uint32_t out;
  __builtin_memcpy(&out, bytes, sizeof out);
  return out;
}
std::uint32_t ntohl(std::uint32_t v) { return htonl(v); }

std::uint32_t inet_addr(const char* text) {
  if (text == nullptr) return INADDR_NONE;
  std::uint32_t address = 0;
  int parts = 0;
  const char* p = text;
  while (parts < 4) {
    if (*p < '0' || *p > '9') return INADDR_NONE;
    std::uint32_t part = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      part = part * 10 + static_cast<std::uint32_t>(*p++ - '0');
      // Checked at each digit, so part cannot overflow on a long run of digits; "256" and "0001"
      // are both refused.
      if (++digits > 3 || part > 255) return INADDR_NONE;
    }
    address = address << 8 | part;
    ++parts;
    if (parts < 4) {
      if (*p != '.') return INADDR_NONE;
      ++p;
    }
  }
  if (*p != '\0') return INADDR_NONE;
  return htonl(address);
}

}  // namespace ce
