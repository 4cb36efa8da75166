// The process exit code of KIRP_MRL: derived from the final end status, or
// one of the codes of a run that never started its transfer. Callers rely on
// 0 for success and 0xF800 for a run stopped by the user.
#pragma once
#include <cstdint>

namespace kirp {

// The kind of the engine's last failed file step.
enum class LastFileOperation : std::uint8_t {
  kNone = 0,
  kWriteReceived = 1,    // writing a received file
  kReadSent = 2,         // reading a file to send
  kSetReceivedTime = 3,  // setting a received file's date and time
};

// Exit codes of runs that end before the transfer.
inline constexpr std::uint16_t kExitNoWindowOrSecondInstance = 0x0FFF;
inline constexpr std::uint16_t kExitCommandLineNotConvertible = 0x0F02;
inline constexpr std::uint16_t kExitCommandLineRejected = 0x0F01;

std::uint16_t EndStatusToExitCode(std::uint16_t status, LastFileOperation last_file_operation);

}  // namespace kirp
