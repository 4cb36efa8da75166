/*
 * Builds the log's lines in memory and joins them into the bytes of the file. Set rebuilds a line
 * from its label each time, so a later value replaces the earlier one. The two formatters make the
 * text that callers then hand to Set.
 */
#include "kirp/status_log.h"

#include <cstdio>
#include <cstring>

namespace kirp {

namespace {

constexpr char kFirstLine[] = "KIRP_MRL.EXE (for .NET) Version : 1.00";

// Labels of lines 1 to 8, 15 bytes each, as they stand.
constexpr const char* kLabels[kStatusLogLines] = {
    nullptr,           "Protocl Ver. : ", "Target ID.   : ", "Session ID.  : ", "Matrix Event : ",
    "Matrix Phase : ", "End Status   : ", "SND File Name: ", "RCV File Name: ",
};

}  // namespace

StatusLog::StatusLog() { Set(kLogReset); }

void StatusLog::Set(int kind, const char* value, std::size_t length) {
  if (kind == kLogReset) {
    for (auto& line : lines_) line.clear();
    lines_[0] = kFirstLine;
  } else if (kind >= 1 && kind < kStatusLogLines) {
    std::string& line = lines_[static_cast<std::size_t>(kind)];
    line = kLabels[kind];
    if (value != nullptr) {
      // The cap comes before the search for a NUL, so no byte beyond `length` or the 64th is read.
      std::size_t n = length < kStatusLogValueMax ? length : kStatusLogValueMax;
      const void* nul = std::memchr(value, 0, n);
      if (nul != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(nul) - value);
      line.append(value, n);
    }
  }
}

std::string StatusLog::FileContents() const {
  std::string out;
  for (int i = 0; i < kStatusLogLines; ++i) {
    out += lines_[static_cast<std::size_t>(i)];
    out += (i < kStatusLogLines - 1) ? "\r\n" : "\x1A";
  }
  return out;
}

std::string FormatLogHex(std::uint32_t value) {
  char text[16];
  // The # adds 0x to non-zero values only, and the width of 4 counts it: 0 gives 0000, 5 gives
  // 0x05.
  std::snprintf(text, sizeof text, "%#04x", static_cast<unsigned>(value));
  return text;
}

std::string FormatSessionId(std::uint16_t session_id) {
  // Widening through the signed type copies bit 15 upwards: 0x8000 becomes 0xffff8000.
  const auto as_signed = static_cast<std::int32_t>(static_cast<std::int16_t>(session_id));
  return FormatLogHex(static_cast<std::uint32_t>(as_signed));
}

}  // namespace kirp
