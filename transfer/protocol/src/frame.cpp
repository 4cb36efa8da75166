/*
 * Builds frames and checks the bytes of received ones. BuildFrame lays out header and data, then
 * sums both and appends the check word, so the bytes before that word and the word itself add up
 * to 0 in 16 bits. A reader gets the length from ParseFrameHeader and can hold it against
 * MinimumDataLength before a record is unpacked.
 */
#include "kirp/frame.h"

#include <algorithm>

#include "kirp/byte_order.h"
#include "kirp/records.h"

namespace kirp {

FrameHeader ParseFrameHeader(const std::uint8_t* frame) {
  return FrameHeader{frame[0], frame[1], frame[2], GetU16(frame + 3)};
}

std::uint16_t PlainSum(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint16_t>(sum + bytes[i]);
  return sum;
}

// The negation is done in int and the cast brings it back to 16 bits: the buzzer request sums to
// 0x48, which gives 0xFFB8.
std::uint16_t FrameCheckSum(const std::uint8_t* bytes, std::size_t count) {
  return static_cast<std::uint16_t>(-PlainSum(bytes, count));
}

// Reads count + 2 bytes, so count must leave out the check word itself.
bool CheckWordSound(const std::uint8_t* bytes, std::size_t count) {
  return static_cast<std::uint16_t>(PlainSum(bytes, count) + GetU16(bytes + count)) == 0;
}

std::size_t BuildFrame(std::span<std::uint8_t> buffer, std::uint8_t lead, std::uint8_t kind, std::uint8_t sub_code,
                       std::span<const std::uint8_t> data) {
  if (data.size() > 0xFFFF || data.size() + kFrameOverhead > buffer.size()) return 0;
  // The whole buffer is zeroed, not just the frame's part, and this happens before the data is
  // read, so data must not lie inside buffer.
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  std::uint8_t* p = buffer.data();
  p[0] = lead;
  p[1] = kind;
  p[2] = sub_code;
  PutU16(p + 3, static_cast<std::uint16_t>(data.size()));
  std::copy(data.begin(), data.end(), p + kFrameHeaderSize);
  const std::size_t summed = kFrameHeaderSize + data.size();
  PutU16(p + summed, FrameCheckSum(p, summed));
  return summed + 2;
}

std::size_t MinimumDataLength(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub_code) {
  if (lead == kLeadRequest) {
    switch (kind) {
      case kKindTransfer:
        if (sub_code == kSubTransInfo) return kTransInfoRecordSize;
        if (sub_code == kSubFileInfo) return kFileInfoHeadSize;
        // Any other sub-code of this kind is measured as file data.
        return kFileDataRecordOverhead;
      case kKindAppend:
        return sub_code == kSubFileData ? kFileDataRecordOverhead : kFileInfoHeadSize;
      case kKindEndIndication:
        return kEndIndicationSize;
      case kKindDelete:
        return 2;  // the name count
      case kKindMakeDirectory:
      case kKindFileInfoSet:
        return kFileInfoHeadSize;
      case kKindDiskInformation:
        return 1;  // the drive letter
      case kKindTimeSet:
        return kTimeRecordSize;
      case kKindIdGet:
        return kIdRecordSize;
      default:
        return 0;  // names and texts, bounded by the frame's length
    }
  }
  // Every lead other than kLeadRequest ends up here and is measured as an answer.
  switch (kind) {
    case kKindFileInfoGet:
      return kFileInfoHeadSize;
    case kKindDiskInformation:
      return kDiskInfoRecordSize;
    case kKindTimeGet:
      return kTimeRecordSize;
    case kKindIdGet:
      return kIdRecordSize;
    default:
      return 0;  // answers whose two zero bytes nobody reads
  }
}

}  // namespace kirp
