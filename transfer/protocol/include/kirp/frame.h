// The VANTO frame: lead, kind, sub-code, u16 length, the data, and a u16
// check word (the negated 16-bit sum of every byte before it). Frames follow
// each other on the link as a plain byte stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace kirp {

inline constexpr std::size_t kFrameHeaderSize = 5;  // lead, kind, sub-code, length
inline constexpr std::size_t kFrameOverhead = 7;    // header and check word
inline constexpr std::size_t kFrameBufferSize = 2048;
// Data bytes of any frame but file data: what fits the frame buffer.
inline constexpr std::size_t kMaxFrameData = kFrameBufferSize - kFrameOverhead;  // 2041
// File data: frames up to this length are accepted; longer ones are refused.
inline constexpr std::size_t kMaxFileDataFrameData = 65000;
// The file-data buffer; a file-data frame of up to kWholeFileDataLimit data
// bytes fits it whole, a longer one is read and written in pieces.
inline constexpr std::size_t kFileDataBufferSize = 3072;
inline constexpr std::size_t kWholeFileDataLimit = kFileDataBufferSize - kFrameOverhead;  // 3065
// File bytes in each file-data frame this side sends.
inline constexpr std::size_t kFileBytesPerFrame = 3062;

inline constexpr std::uint8_t kLeadAnswer = 0;
inline constexpr std::uint8_t kLeadRequest = 1;

// Frame kinds.
inline constexpr std::uint8_t kKindTransfer = 'S';
inline constexpr std::uint8_t kKindAppend = 'A';
inline constexpr std::uint8_t kKindReceiveList = 'R';
inline constexpr std::uint8_t kKindIdleNotice = 'I';
inline constexpr std::uint8_t kKindEndIndication = 'E';
inline constexpr std::uint8_t kKindDelete = 'D';
inline constexpr std::uint8_t kKindMove = 'M';
inline constexpr std::uint8_t kKindMakeDirectory = 'K';
inline constexpr std::uint8_t kKindFileInfoGet = 'V';
inline constexpr std::uint8_t kKindFileInfoSet = 'U';
inline constexpr std::uint8_t kKindDiskInformation = 'C';
inline constexpr std::uint8_t kKindTimeSet = 'T';
inline constexpr std::uint8_t kKindTimeGet = 'J';
inline constexpr std::uint8_t kKindDisplayData = 'P';
inline constexpr std::uint8_t kKindBuzzer = 'G';
inline constexpr std::uint8_t kKindIdGet = 'X';

// Sub-codes.
inline constexpr std::uint8_t kSubNone = 0;
inline constexpr std::uint8_t kSubTransInfo = 't';
inline constexpr std::uint8_t kSubFileInfo = 'i';
inline constexpr std::uint8_t kSubFileData = 'd';
inline constexpr std::uint8_t kSubListFolder = 'r';
inline constexpr std::uint8_t kSubListTree = 'w';
inline constexpr std::uint8_t kSubIdleText = 's';
inline constexpr std::uint8_t kSubFirstMatch = 'f';
inline constexpr std::uint8_t kSubNextMatch = 'n';
inline constexpr std::uint8_t kSubId = 'x';

// Markers that end a file-data record.
inline constexpr std::uint8_t kMarkerMore = 0xF0;
inline constexpr std::uint8_t kMarkerLast = 0xF1;

struct FrameHeader {
  std::uint8_t lead = 0;
  std::uint8_t kind = 0;
  std::uint8_t sub_code = 0;
  std::uint16_t length = 0;
};

// The header of the frame at `frame` (at least kFrameHeaderSize bytes).
FrameHeader ParseFrameHeader(const std::uint8_t* frame);

// A file-data frame: a request with sub-code 'd' (of kind 'S' or 'A').
inline bool IsFileDataFrame(const FrameHeader& h) {
  return h.lead == kLeadRequest && h.sub_code == kSubFileData;
}

// The 16-bit sum of `count` bytes (carries out of bit 15 are lost).
std::uint16_t PlainSum(const std::uint8_t* bytes, std::size_t count);
// The check word of `count` bytes: their negated 16-bit sum.
std::uint16_t FrameCheckSum(const std::uint8_t* bytes, std::size_t count);
// True when the `count` bytes and the u16 that follows them add up to 0.
bool CheckWordSound(const std::uint8_t* bytes, std::size_t count);

// Builds a frame into `buffer`: clears it, puts the header, the data and the
// check word, and returns the frame's size (7 + data). Returns 0, leaving the
// buffer untouched, when the frame would not fit the buffer or the data is
// longer than a u16 length can say.
std::size_t BuildFrame(std::span<std::uint8_t> buffer, std::uint8_t lead, std::uint8_t kind, std::uint8_t sub_code,
                       std::span<const std::uint8_t> data);

// The fewest data bytes a received frame of this lead, kind and sub-code must
// carry for its record to be read; frames of kinds not in the protocol give 0.
std::size_t MinimumDataLength(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub_code);

}  // namespace kirp
