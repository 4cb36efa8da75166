/*
 * Turns platform error numbers into status words and class bytes into end groups.
 */
#include "kirp/end_status.h"

namespace kirp {

std::uint16_t FileErrorStatus(std::uint32_t platform_error) {
  // The class comes from the whole number, before the detail loses its high bits: 0x170 gives
  // 0x0370.
  const std::uint8_t cls = platform_error > 18 ? EsFileHigh : EsFile;
  return static_cast<std::uint16_t>((cls << 8) | (platform_error & 0xFF));
}

EndGroup GroupOfClass(std::uint8_t cls) {
  if (cls == EsNormal || (cls >= EsHostCodeFirst && cls <= EsHostCodeLast)) return EndGroup::kNormal;
  if (cls == EsKeyStop) return EndGroup::kKeyStop;
  if (cls == EsProtocol) return EndGroup::kProtocol;
  if (cls >= EsFile && cls <= EsWriteProtected) return EndGroup::kFile;
  return EndGroup::kOther;
}

}  // namespace kirp
