// termsim ioctl DIR DEVICE CODE [IN-HEX] [OUT-HEX]: sends one control code to a
// device of a running terminal and prints the result and both buffers. CODE is
// a number (0x... for hex) or a system library code's name; without buffers a
// system library code gets zeroed buffers of its records' sizes.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "command.h"
#include "device_session.h"
#include "qms_codes.h"

namespace {

std::optional<std::vector<unsigned char>> ParseHex(const std::string& text) {
  std::vector<unsigned char> bytes;
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == ':' || c == '-' || c == '_') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += c;
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
  }
  return bytes;
}

std::optional<ce::DWORD> ParseCode(const std::string& text) {
  if (const QmsCodeInfo* info = FindQmsCode(std::string_view(text))) return info->code;
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<ce::DWORD>(v);
}

std::string Hex(const std::vector<unsigned char>& bytes) {
  std::string s;
  char b[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
    s += b;
  }
  return s.empty() ? "(none)" : s;
}

int RunIoctl(const std::vector<std::string>& args) {
  if (args.size() < 3 || args.size() > 5) {
    termsim::Complain("usage: termsim ioctl DIR DEVICE CODE [IN-HEX] [OUT-HEX]");
    return 2;
  }
  auto code = ParseCode(args[2]);
  if (!code) {
    termsim::Complain("not a control code: " + args[2]);
    return 2;
  }
  const QmsCodeInfo* info = FindQmsCode(*code);
  // A buffer given in hex, else zeroes of the record's size (none for a code
  // that is not the system library's).
  auto buffer = [&](std::size_t at, const char* what, std::uint32_t record_size) {
    if (args.size() <= at) return std::optional<std::vector<unsigned char>>(std::vector<unsigned char>(record_size, 0));
    auto b = ParseHex(args[at]);
    if (!b) termsim::Complain(std::string("the ") + what + " buffer is not hex bytes: " + args[at]);
    return b;
  };
  auto in = buffer(3, "input", info ? info->in_size : 0);
  auto out = buffer(4, "output", info ? info->out_size : 0);
  if (!in || !out) return 2;
  if (!termsim::UseTerminal(args[0]) || !termsim::RequireRunningHost(args[0])) return 1;
  auto r = termsim::SendControl(args[1], *code, std::move(*in), std::move(*out));
  if (!r) return 1;
  std::printf("result: %s", r->result ? "TRUE" : "FALSE");
  if (!r->result) std::printf(" (error %u)", r->error);
  std::printf("\nreturned: %u\nin: %s\nout: %s\n", r->returned, Hex(r->in).c_str(), Hex(r->out).c_str());
  return 0;
}

}  // namespace

TERMSIM_COMMAND("ioctl", "DIR DEVICE CODE [IN-HEX] [OUT-HEX]",
                "sends one control code to a device and prints the result and both buffers", RunIoctl);
