/*
 * Turns an end status into an exit code by testing its high byte in order; the first match wins.
 */
#include "kirp/exit_code.h"

#include "kirp/end_status.h"

namespace kirp {

std::uint16_t EndStatusToExitCode(std::uint16_t status, LastFileOperation last_file_operation) {
  const std::uint8_t cls = static_cast<std::uint8_t>(status >> 8);
  const std::uint8_t detail = static_cast<std::uint8_t>(status);
  if (status == kStatusSuccess) return 0;
  if (cls >= EsHostCodeFirst && cls <= EsKeyStop) return status;
  if (cls == EsProtocol) return 0x0100;
  if (cls == EsFile || cls == EsFileHigh) {
    // Tested before the file operation, so 0x0202 gives 0x0280 even after a failed write.
    if (status == 0x0202 || status == 0x0203) return 0x0280;
    if (status == kStatusWindowsFolderRefused) return 0x0281;
    if (last_file_operation == LastFileOperation::kWriteReceived) return 0x0282;
    if (last_file_operation == LastFileOperation::kReadSent) return 0x0283;
    return 0x0280;
  }
  if (cls == EsWriteProtected) return 0x0284;
  // Only details with bit 7 set are merged: 0x0F81 gives 0x0F80, 0x0F01 stays.
  if (cls == EsParameter && (detail & 0x80) != 0) return 0x0F80;
  return status;
}

}  // namespace kirp
