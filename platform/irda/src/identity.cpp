// A terminal's IrDA identity from its terminal.conf.
#include <cstdio>
#include <cstdlib>

#include "ce/irda_medium.h"
#include "ce/terminal.h"
#include "space.h"

namespace ce::irda {

namespace {

// An id for a terminal whose terminal.conf names none: the same for the same
// folder, never 0 or all ones.
std::uint32_t IdFromRoot(const std::string& key) {
  // This is 32-bit FNV-1a: each byte is xored in before the multiply, and the unsigned product
  // wraps modulo 2^32.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
  if (hash == 0 || hash == 0xFFFFFFFFu) hash = 0x4F52564Bu;
  return hash;
}

std::optional<std::uint32_t> ParseNumber(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  // Base 0 reads a 0x prefix as hex and a leading 0 as octal: "0x10" gives 16, "010" gives 8. Text
  // after the digits, as in "12ab", leaves end short of the NUL and is refused. Overflow gives
  // ULLONG_MAX, which the range test refuses.
  const unsigned long long value = std::strtoull(text->c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

Identity IdentityOf(const std::filesystem::path& terminal_root) {
  const TerminalConf conf = Terminal(terminal_root).Conf();
  Identity identity;
  identity.id = ParseNumber(conf.Get("irda_id")).value_or(IdFromRoot(RootKey(terminal_root)));
  if (auto nickname = conf.Get("irda_nickname"); nickname && !nickname->empty()) {
    identity.nickname = nickname->substr(0, kNicknameMax);
  } else {
    char text[16];
    // Only the low 16 bits show: id 0x0A0B0C0D gives "ORVIK-0C0D", 11 bytes with its NUL.
    std::snprintf(text, sizeof text, "ORVIK-%04X", identity.id & 0xFFFFu);
    identity.nickname = text;
  }
  // A missing, malformed or out-of-range size leaves the Identity's default in place.
  if (auto pdu = ParseNumber(conf.Get("irda_pdu_size")); pdu && *pdu >= 64 && *pdu <= 65535) identity.pdu_size = *pdu;
  identity.nine_wire = conf.Get("irda_9wire", "1") != "0";
  return identity;
}

}  // namespace ce::irda
