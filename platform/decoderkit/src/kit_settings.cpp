#include "kit_settings.h"

namespace ce::decoderkit {

namespace {

struct SymbologyDefault {
  bool enabled;
  u16 min, max;      // default lengths
  LengthRange range;
};

// Enabled by default: the symbologies the engine reads that terminals meet
// every day. Lengths: default and accepted range.
constexpr SymbologyDefault kDefaults[kSymbologyCount] = {
    /* 0 Aztec */ {true, 1, 3750, {1, 3832}},
    /* 1 Aztec Mesa */ {false, 0, 0, {0, 0}},
    /* 2 Codabar */ {true, 4, 60, {2, 60}},
    /* 3 Code 11 */ {false, 4, 80, {1, 80}},
    /* 4 Code 128 */ {true, 1, 80, {1, 80}},
    /* 5 Code 39 */ {true, 1, 48, {1, 48}},
    /* 6 Code 49 */ {false, 1, 81, {1, 81}},
    /* 7 Code 93 */ {true, 1, 80, {1, 80}},
    /* 8 Composite */ {false, 1, 2435, {1, 2435}},
    /* 9 DataMatrix */ {true, 1, 1500, {1, 3116}},
    /* 10 EAN-8 */ {true, 0, 0, {0, 0}},
    /* 11 EAN-13 */ {true, 0, 0, {0, 0}},
    /* 12 Interleaved 2 of 5 */ {true, 4, 80, {2, 80}},
    /* 13 Maxicode */ {true, 1, 150, {1, 150}},
    /* 14 MicroPDF */ {false, 1, 366, {1, 366}},
    /* 15 OCR */ {false, 0, 0, {0, 0}},
    /* 16 PDF417 */ {true, 1, 2750, {1, 2750}},
    /* 17 Postnet */ {false, 0, 0, {0, 0}},
    /* 18 QR Code */ {true, 1, 3500, {1, 7089}},
    /* 19 RSS */ {true, 1, 74, {1, 74}},
    /* 20 UPC-A */ {true, 0, 0, {0, 0}},
    /* 21 UPC-E0 */ {true, 0, 0, {0, 0}},
    /* 22 UPC-E1 */ {false, 0, 0, {0, 0}},
    /* 23 ISBT */ {false, 0, 0, {0, 0}},
    /* 24 British Post */ {false, 0, 0, {0, 0}},
    /* 25 Canadian Post */ {false, 0, 0, {0, 0}},
    /* 26 Australian Post */ {false, 0, 0, {0, 0}},
    /* 27 IATA */ {false, 4, 80, {1, 80}},
    /* 28 Codablock */ {false, 1, 2048, {1, 2048}},
    /* 29 Japanese Post */ {false, 0, 0, {0, 0}},
    /* 30 Planet */ {false, 0, 0, {0, 0}},
    /* 31 Dutch Post */ {false, 0, 0, {0, 0}},
    /* 32 MSI / Plessey */ {false, 4, 48, {1, 48}},
    /* 33 TLCode39 */ {false, 0, 0, {0, 0}},
};

// Exposure values: default and accepted range, in the record's order.
struct ExposureRange {
  u32 value, lowest, highest;
};
constexpr ExposureRange kExposure[15] = {
    {100, 1, 7874},  // Exposure
    {100, 1, 7874},  // MaxExposure
    {1, 1, 4},       // Gain
    {2, 1, 4},       // MaxGain
    {125, 1, 255},   // TargetWhite
    {10, 1, 255},    // TargetWhiteWindow
    {1, 0, 1},       // ImageMustConform
    {6, 0, 10},      // NumUpdates
    {30, 1, 30},     // FrameRate
    {0, 0, 1},       // SpecExclusion
    {200, 1, 255},   // SpecSaturation
    {2, 1, 10},      // SpecLimit
    {100, 1, 7874},  // FixedExposure
    {1, 1, 4},       // FixedGain
    {30, 1, 30},     // FixedFrameRate
};

KitSettings MakeDefaults() {
  KitSettings s;
  for (int id = 0; id < kSymbologyCount; ++id) {
    s.symbology[id].enable = kDefaults[id].enabled;
    s.symbology[id].min = kDefaults[id].min;
    s.symbology[id].max = kDefaults[id].max;
  }
  // Check digits and the UPC system number are sent by default.
  for (int id : {kEan8, kEan13}) s.symbology[id].option[opt::kEanOutputCheck] = 1;
  s.symbology[kUpcA].option[opt::kUpcAOutputCheck] = 1;
  s.symbology[kUpcA].option[opt::kUpcASystemNumber] = 1;
  for (int id : {kUpcE0, kUpcE1}) {
    s.symbology[id].option[opt::kUpcEOutputCheck] = 1;
    s.symbology[id].option[opt::kUpcESystemNumber] = 1;
  }
  for (int i = 0; i < 15; ++i) s.exposure.values[i] = kExposure[i].value;
  s.exposure_mode = 0;
  s.print_weight = 4;
  s.centering_enable = 0;
  s.window = {280, 200, 360, 280};
  s.attempt_limit = 500;
  s.search_limit = 400;
  return s;
}

}  // namespace

const KitSettings& DefaultSettings() {
  static const KitSettings defaults = MakeDefaults();
  return defaults;
}

LengthRange LengthsOf(int id) { return id >= 0 && id < kSymbologyCount ? kDefaults[id].range : LengthRange{}; }

bool HasLengths(int id) { return LengthsOf(id).highest != 0; }

bool IsFlag(u32 value) { return value <= 1; }

bool LengthsAllowed(int id, u16 min, u16 max) {
  const LengthRange r = LengthsOf(id);
  return min >= r.lowest && min <= max && max <= r.highest;
}

bool ExposureAllowed(const KitExposureSettings& e) {
  for (int i = 0; i < 15; ++i)
    if (e.values[i] < kExposure[i].lowest || e.values[i] > kExposure[i].highest) return false;
  return true;
}

bool WindowAllowed(const KitCenteringWindow& w) {
  return w.left <= 319 && w.top <= 239 && w.right >= 320 && w.right <= 639 && w.bottom >= 240 && w.bottom <= 479;
}

bool PrintWeightAllowed(u32 weight) { return weight >= 1 && weight <= 7; }

}  // namespace ce::decoderkit
