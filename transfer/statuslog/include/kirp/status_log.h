// The status log: nine labelled lines of 8-bit text that a run fills and
// writes to "\Windows\KIRP_MRL.LOG" at its end, for whoever started it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kirp {

// What WriteStatusLog can be asked to do.
inline constexpr int kLogReset = 0;
inline constexpr int kLogProtocolVersion = 1;
inline constexpr int kLogTargetId = 2;
inline constexpr int kLogSessionId = 3;
inline constexpr int kLogMatrixEvent = 4;
inline constexpr int kLogMatrixPhase = 5;
inline constexpr int kLogEndStatus = 6;
inline constexpr int kLogSentFile = 7;
inline constexpr int kLogReceivedFile = 8;
inline constexpr int kLogWriteFile = 10;

inline constexpr int kStatusLogLines = 9;
inline constexpr std::size_t kStatusLogValueMax = 64;
inline constexpr char kStatusLogPath[] = "\\Windows\\KIRP_MRL.LOG";

class StatusLog {
 public:
  // A log just reset: line 0 set, every other line empty.
  StatusLog();

  // 0 clears all lines and sets line 0; 1 to 8 put that line's label and the
  // first min(length, 64) bytes of `value` (up to a NUL) behind it; any other
  // kind does nothing here (WriteStatusLog below also writes the file).
  void Set(int kind, const char* value, std::size_t length);
  void Set(int kind, std::string_view value) { Set(kind, value.data(), value.size()); }
  void Set(int kind) { Set(kind, nullptr, 0); }

  const std::string& Line(int index) const { return lines_.at(static_cast<std::size_t>(index)); }
  // The bytes of the log file: lines 0 to 7 each followed by CR LF, line 8 by 0x1A.
  std::string FileContents() const;

 private:
  std::array<std::string, kStatusLogLines> lines_;
};

// Sets, resets or writes the log: kinds 0 to 8 as StatusLog::Set, 10 writes
// the file through the file access layer (nothing when it cannot be created;
// a short write stops the writing), 9 and above 10 do nothing.
void WriteStatusLog(StatusLog& log, int kind, const char* value, std::size_t length);
inline void WriteStatusLog(StatusLog& log, int kind) { WriteStatusLog(log, kind, nullptr, 0); }

// "%#04x" of a value as the log shows it: the end status unsigned, a session
// id as a signed 16-bit number (so 0x8000 and above show as eight digits).
std::string FormatLogHex(std::uint32_t value);
std::string FormatSessionId(std::uint16_t session_id);

}  // namespace kirp
