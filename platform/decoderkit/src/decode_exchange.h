// The shared memory between the kit and its decoding worker process. The kit
// writes a frame and a request, sends the job number over the socket; the
// worker decodes, fills the reply and sends the job number back. A worker
// that dies or hangs takes nothing with it but that one frame.
#pragma once
#include <cstdint>

namespace ce::decoderkit {

// The formats the worker can look for (bit values of `formats`).
enum DecodedFormat : std::uint32_t {
  kFmtAztec = 1u << 0,
  kFmtCodabar = 1u << 1,
  kFmtCode39 = 1u << 2,
  kFmtCode93 = 1u << 3,
  kFmtCode128 = 1u << 4,
  kFmtDataBar = 1u << 5,
  kFmtDataBarExpanded = 1u << 6,
  kFmtDataMatrix = 1u << 7,
  kFmtEan8 = 1u << 8,
  kFmtEan13 = 1u << 9,
  kFmtItf = 1u << 10,
  kFmtMaxiCode = 1u << 11,
  kFmtPdf417 = 1u << 12,
  kFmtQrCode = 1u << 13,
  kFmtUpcA = 1u << 14,
  kFmtUpcE = 1u << 15,
  kFmtMicroQrCode = 1u << 16,
};

// Request options.
inline constexpr std::uint32_t kReadEanAddOns = 1u << 0;
inline constexpr std::uint32_t kFirstSymbolOnly = 1u << 1;  // stop at the first symbol found

// How the decoder classed the content.
enum class DecodedContent : std::uint32_t { kText = 0, kBinary = 1, kMixed = 2, kGs1 = 3, kIso15434 = 4, kOther = 5 };

inline constexpr int kExchangeMaxSymbols = 32;
inline constexpr std::uint32_t kExchangeDataBytes = 512 * 1024;
inline constexpr int kExchangeMaxWidth = 640;
inline constexpr int kExchangeMaxHeight = 480;
inline constexpr std::uint32_t kExchangeMagic = 0x4B434544;  // "DECK"

struct ExchangeSymbol {
  std::uint32_t format;        // one DecodedFormat bit
  char symbology[4];           // "]cm" and a 0 byte, or empty
  std::uint32_t content;       // DecodedContent
  std::uint32_t has_eci;
  std::int32_t corners[8];     // x, y of top left, top right, bottom right, bottom left
  std::uint32_t text_at, text_length;    // UTF-8 text in `data`
  std::uint32_t bytes_at, bytes_length;  // the raw content bytes in `data`
};

struct ExchangeArea {
  std::uint32_t magic;
  // Request.
  std::uint32_t job;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t formats;
  std::uint32_t options;
  // Reply.
  std::uint32_t replied_job;
  std::uint32_t count;
  ExchangeSymbol symbols[kExchangeMaxSymbols];
  std::uint32_t data_used;
  char data[kExchangeDataBytes];
  std::uint8_t pixels[kExchangeMaxWidth * kExchangeMaxHeight];
};

}  // namespace ce::decoderkit
