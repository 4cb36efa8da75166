// The kit's settings: per symbology an enable, lengths where the symbology
// has them and its options; the OCR setup; exposure, print weight, the
// centering window and the two decode limits. Each process has its own; the
// defaults below are what a process starts with and what flag 0 reports.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ce/decoder_kit.h"

namespace ce::decoderkit {

// SymbologyId numbers used by the kit.
enum SymbologyId : int {
  kAztec = 0, kAztecMesa = 1, kCodabar = 2, kCode11 = 3, kCode128 = 4, kCode39 = 5, kCode49 = 6, kCode93 = 7,
  kComposite = 8, kDataMatrix = 9, kEan8 = 10, kEan13 = 11, kInt25 = 12, kMaxicode = 13, kMicroPdf = 14,
  kOcr = 15, kPdf417 = 16, kPostnet = 17, kQr = 18, kRss = 19, kUpcA = 20, kUpcE0 = 21, kUpcE1 = 22,
  kIsbt = 23, kBritishPost = 24, kCanadianPost = 25, kAustralianPost = 26, kIata = 27, kCodablock = 28,
  kJapanesePost = 29, kPlanet = 30, kDutchPost = 31, kMsi = 32, kTlCode39 = 33,
};

// Option places of the symbologies that have options.
namespace opt {
inline constexpr int kStartStop = 0, kCodabarReadCheck = 1, kCodabarOutputCheck = 2;  // Codabar
inline constexpr int kCode11TwoChecks = 0;                                             // Code 11
inline constexpr int kCode39FullAscii = 1, kCode39ReadCheck = 2, kCode39OutputCheck = 3,
                     kCode39Append = 4;                                                  // Code 39
inline constexpr int kCompositeUpcEan = 0;                                             // Composite
inline constexpr int kEanOutputCheck = 0, kEanRequestAddon = 1, kEanSeparateAddon = 2, kEanAppend2 = 3,
                     kEanAppend5 = 4;                                                    // EAN-8, EAN-13
inline constexpr int kInt25ReadCheck = 0, kInt25OutputCheck = 1;                       // ITF
inline constexpr int kMaxicodeCarrierOnly = 0;                                         // Maxicode
inline constexpr int kPostalOutputCheck = 0;                                           // Postnet, Planet
inline constexpr int kUpcAOutputCheck = 0, kUpcARequestAddon = 1, kUpcASeparateAddon = 2, kUpcAAppend2 = 3,
                     kUpcAAppend5 = 4, kUpcASystemNumber = 5;                            // UPC-A
inline constexpr int kUpcEOutputCheck = 0, kUpcERequestAddon = 1, kUpcEExpand = 2, kUpcESeparateAddon = 3,
                     kUpcEAppend2 = 4, kUpcEAppend5 = 5, kUpcESystemNumber = 6;          // UPC-E
inline constexpr int kMsiOutputCheck = 0;                                              // MSI
}  // namespace opt

struct SymbologySetup {
  u32 enable = 0;
  u16 min = 0;
  u16 max = 0;
  std::array<u32, 7> option{};
};

// The lengths a symbology accepts (both 0 for one without lengths).
struct LengthRange {
  u16 lowest = 0;
  u16 highest = 0;
};

struct OcrSetup {
  u32 font = 0;
  std::u16string template_text;
  std::u16string group_g;
  std::u16string group_h;
  std::u16string check_set;
  u32 direction = 0;
};
inline constexpr std::size_t kOcrTemplateChars = 511;
inline constexpr std::size_t kOcrGroupChars = 59;

struct KitSettings {
  std::array<SymbologySetup, kSymbologyCount> symbology;
  OcrSetup ocr;
  KitExposureSettings exposure{};
  u32 exposure_mode = 0;
  u16 print_weight = 0;
  u32 centering_enable = 0;
  KitCenteringWindow window{};
  u16 attempt_limit = 0;
  u16 search_limit = 0;
};

const KitSettings& DefaultSettings();
LengthRange LengthsOf(int id);
bool HasLengths(int id);

// Range checks: 15 is answered for a value out of range.
bool IsFlag(u32 value);
bool LengthsAllowed(int id, u16 min, u16 max);
bool ExposureAllowed(const KitExposureSettings& e);
bool WindowAllowed(const KitCenteringWindow& w);
bool PrintWeightAllowed(u32 weight);

}  // namespace ce::decoderkit
