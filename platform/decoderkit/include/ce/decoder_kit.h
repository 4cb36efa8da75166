// The imaging engine vendor's decoder kit, oemDecodeCE, as the code reader
// library uses it: operations found by ordinal (LoadLibrary(u"oemDecodeCE.dll"),
// then GetProcAddressByOrdinal), their argument types, the records they take
// and the result codes they answer.
//
// The kit keeps every setting per process and serves settings without a
// connection. Operations that need the engine (reads, lights, aimer, image
// capture and transfer, imager queries) answer kResultNotConnected until the
// process has connected with KitConnect, which opens the imaging engine driver
// `SCN1:`. Text is UTF-16 in 16-bit units; decoded messages are 8-bit text in
// code page 932, at most kMaxMessageBytes bytes.
#pragma once
#include <cstdint>

namespace ce::decoderkit {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// Result codes (0 success).
inline constexpr int kResultSuccess = 0;
inline constexpr int kResultBadFileName = 1;
inline constexpr int kResultBadRegion = 3;
inline constexpr int kResultDriverFailed = 4;
inline constexpr int kResultNoMemory = 9;
inline constexpr int kResultNoDecode = 10;
inline constexpr int kResultDriverMissing = 11;
inline constexpr int kResultNoImage = 12;
inline constexpr int kResultNoResponse = 13;
inline constexpr int kResultNotConnected = 14;
inline constexpr int kResultBadParameter = 15;
inline constexpr int kResultNotSupported = 16;
inline constexpr int kResultStopped = 20;
inline constexpr int kResultIntellImage = 21;
inline constexpr int kResultIntellImageTooLarge = 22;

inline constexpr int kMaxMessageBytes = 4096;
inline constexpr int kSymbologyCount = 34;  // SymbologyId 0..33
inline constexpr int kMaskElements = 35;    // masks and enable arrays: elements 0..34 (34 always 0)
inline constexpr std::uint64_t kMaxIntellImageBytes = 350000;

// Ordinals of the kit's operations.
enum Ordinal : std::uint32_t {
  kOrdGetErrorMessage = 1,          // int (char16_t* text, int code)
  kOrdConnect = 2,                  // int ()
  kOrdDisconnect = 3,               // int ()
  kOrdGetAPIRevision = 4,           // int (char16_t* text)
  kOrdAimerOn = 5,                  // int (u32 on)
  kOrdLightsOn = 6,                 // int (u32 on)
  kOrdAcquireImage = 8,             // int (u32 illumination)
  kOrdGetImage = 9,                 // KitGetImageFn
  kOrdGetImageData = 10,            // int (u32 bufferBytes, u8* buffer, u32* size)
  kOrdGetImagerInfo = 11,           // int (u16* width, u16* height, u16* bitsPerPixel)
  kOrdGetLastImageSize = 12,        // int (u16* width, u16* height, u32* bytes)
  kOrdImageStreamInit = 13,         // int (u32 subsample, const KitImageRegion* region, u32 flags)
  kOrdImageStreamStart = 14,        // int ()
  kOrdImageStreamRead = 15,         // int (u8* buffer, u32* size)
  kOrdImageStreamStop = 16,         // int ()
  kOrdStartIntellImgXfer = 17,      // int (const KitIntellImageParams* params)
  kOrdGetSetupImager = 18,          // int (u32 flag, u32 values[6])
  kOrdSetExposureMode = 19,         // int (u32 mode)
  kOrdSetExposureSettings = 20,     // int (const KitExposureSettings*)
  kOrdGetExposureSettings = 21,     // int (KitExposureSettings*)
  kOrdGetDecodeCenteringWindow = 22,  // int (u32 flag, u32* enable, KitCenteringWindow*)
  kOrdGetDecodeTime = 23,           // int (u32* milliseconds)
  kOrdGetMaxMessageChars = 24,      // int (u16* chars)
  kOrdGetPrintWeight = 26,          // int (u32 flag, u16* weight)
  kOrdSetDecodeCenteringWindow = 27,  // int (u32 enable, const KitCenteringWindow*)
  kOrdSetPrintWeight = 28,          // int (u32 flag, u16 weight)
  kOrdDefaultSymbology = 32,        // int (const int mask[])
  kOrdDisableSymbology = 33,        // int (const int mask[])
  kOrdEnableSymbology = 34,         // int (const int mask[])
  kOrdEnableSymbologyAll = 35,      // int ()
  kOrdDisableSymbologyAll = 36,     // int ()
  kOrdGetSetupAll = 37,             // int (u32 flag, int enable[])
  // Symbology getters: (u32 flag, u32* enable, ...) as listed in the comments.
  kOrdGetSetupAusPost = 38,         // ()
  kOrdGetSetupAztec = 39,           // (u16* min, u16* max)
  kOrdGetSetupBPO = 40,             // ()
  kOrdGetSetupCanPost = 41,         // ()
  kOrdGetSetupCodabar = 42,         // (u16* min, u16* max, u32* startStop, u32* readCheck, u32* outputCheck)
  kOrdGetSetupCodablock = 43,       // (u16* min, u16* max)
  kOrdGetSetupCode11 = 44,          // (u16* min, u16* max, u32* readOn2CheckDigits)
  kOrdGetSetupCode128 = 45,         // (u16* min, u16* max)
  kOrdGetSetupCode39 = 46,          // (u16* min, u16* max, u32* startStop, u32* fullAscii, u32* append,
                                    //  u32* readCheck, u32* outputCheck)
  kOrdGetSetupCode49 = 47,          // (u16* min, u16* max)
  kOrdGetSetupCode93 = 48,          // (u16* min, u16* max)
  kOrdGetSetupComposite = 49,       // (u16* min, u16* max)
  kOrdGetSetupCompositeEx = 50,     // (u16* min, u16* max, u32* upcEanComposite)
  kOrdGetSetupDataMatrix = 51,      // (u16* min, u16* max)
  kOrdGetSetupDutchPost = 52,       // ()
  kOrdGetSetupEAN13 = 53,           // (u32* outputCheck, u32* requestAddon, u32* separateAddon, u32* append2, u32* append5)
  kOrdGetSetupEAN8 = 54,            // as EAN-13
  kOrdGetSetupIATA25 = 55,          // (u16* min, u16* max)
  kOrdGetSetupInt25 = 56,           // (u16* min, u16* max, u32* readCheck, u32* outputCheck)
  kOrdGetSetupISBT = 57,            // ()
  kOrdGetSetupJapost = 58,          // ()
  kOrdGetSetupMaxicode = 59,        // (u16* min, u16* max, u32* onlyCarrierMessage)
  kOrdGetSetupMesa = 60,            // (u32 flag, u32* upca, u32* ean13, u32* code39, u32* code128, u32* int25,
                                    //  u32* code93): no enable
  kOrdGetSetupMicroPDF = 61,        // (u16* min, u16* max)
  kOrdGetSetupMSI = 62,             // (u16* min, u16* max, u32* outputCheck)
  kOrdGetSetupOCR = 63,             // (u32 flag, u32* font, char16_t* tmpl[512], char16_t* groupG[60],
                                    //  char16_t* groupH[60], char16_t* checkSet[60], u32* direction)
  kOrdGetSetupPDF417 = 64,          // (u16* min, u16* max)
  kOrdGetSetupPlanet = 65,          // (u32* outputCheck)
  kOrdGetSetupPostnet = 66,         // (u32* outputCheck)
  kOrdGetSetupQR = 67,              // (u16* min, u16* max)
  kOrdGetSetupRSS = 68,             // (u16* min, u16* max)
  kOrdGetSetupUPCA = 69,            // (u32* outputCheck, u32* requestAddon, u32* separateAddon, u32* append2,
                                    //  u32* append5, u32* outputSystemNumber)
  kOrdGetSetupUPCE = 70,            // (u32 flag, u32* enableE0, u32* enableE1, u32* outputCheck, u32* requestAddon,
                                    //  u32* expand, u32* separateAddon, u32* append2, u32* append5,
                                    //  u32* outputSystemNumber)
  // Symbology setters (no enable; enables go through the masks).
  kOrdSetupAztec = 71,              // (u16 min, u16 max)
  kOrdSetupCodabar = 72,            // (u32 startStop, u32 readCheck, u32 outputCheck, u16 min, u16 max)
  kOrdSetupCodablock = 73,          // (u16 min, u16 max)
  kOrdSetupCode11 = 74,             // (u32 readOn2CheckDigits, u16 min, u16 max)
  kOrdSetupCode128 = 75,            // (u16 min, u16 max)
  kOrdSetupCode39 = 76,             // (u32 startStop, u32 readCheck, u32 outputCheck, u32 fullAscii, u32 append,
                                    //  u16 min, u16 max)
  kOrdSetupCode49 = 77,             // (u16 min, u16 max)
  kOrdSetupCode93 = 78,             // (u16 min, u16 max)
  kOrdSetupComposite = 79,          // (u16 min, u16 max)
  kOrdSetupCompositeEx = 80,        // (u16 min, u16 max, u32 upcEanComposite)
  kOrdSetupDataMatrix = 81,         // (u16 min, u16 max)
  kOrdSetupEAN13 = 82,              // (u32 outputCheck, u32 append2, u32 append5, u32 requestAddon, u32 separateAddon)
  kOrdSetupEAN8 = 83,               // as EAN-13
  kOrdSetupIATA25 = 84,             // (u16 min, u16 max)
  kOrdSetupInt25 = 85,              // (u32 readCheck, u32 outputCheck, u16 min, u16 max)
  kOrdSetupMaxicode = 86,           // (u32 onlyCarrierMessage, u16 min, u16 max)
  kOrdSetupMesa = 87,               // (u32 upca, u32 ean13, u32 code39, u32 code128, u32 int25, u32 code93)
  kOrdSetupMicroPDF = 88,           // (u16 min, u16 max)
  kOrdSetupMSI = 89,                // (u16 min, u16 max, u32 outputCheck)
  kOrdSetupOCR = 90,                // (u32 font, const char16_t* tmpl, const char16_t* groupG,
                                    //  const char16_t* groupH, const char16_t* checkSet, u32 direction)
  kOrdSetupPDF417 = 91,             // (u16 min, u16 max)
  kOrdSetupPlanet = 92,             // (u32 outputCheck)
  kOrdSetupPostnet = 93,            // (u32 outputCheck)
  kOrdSetupQR = 94,                 // (u16 min, u16 max)
  kOrdSetupRSS = 95,                // (u16 min, u16 max)
  kOrdSetupUPCA = 96,               // (u32 outputCheck, u32 outputSystemNumber, u32 append2, u32 append5,
                                    //  u32 requestAddon, u32 separateAddon)
  kOrdSetupUPCE = 97,               // (u32 outputCheck, u32 outputSystemNumber, u32 expand, u32 append2,
                                    //  u32 append5, u32 requestAddon, u32 separateAddon)
  kOrdSetDecodeAttemptLimit = 101,  // int (u32 flag, u16 limit)
  kOrdGetDecodeAttemptLimit = 102,  // int (u32 flag, u16* limit)
  kOrdSetSearchTimeLimit = 103,     // int (u32 flag, u16 limit)
  kOrdGetSearchTimeLimit = 104,     // int (u32 flag, u16* limit)
  kOrdWaitForDecode = 105,          // KitWaitForDecodeFn
  kOrdWaitForMultipleDecodes = 106,  // KitWaitForMultipleDecodesFn
};

// The caller's keep-going function: non-zero to go on reading.
using KitKeepGoingFn = int (*)();

// What a multi-code read hands to the caller's per-code function.
struct KitCodeRecord {
  const u8* message;  // 8-bit text (code page 932), not terminated
  u8 code_letter;     // the kit's code letter
  u8 aim_letter;      // the AIM identifier letter
  u8 aim_modifier;    // the AIM modifier character
  u8 reserved;
  u16 length;         // message bytes
};
// Returns non-zero for more codes, 0 to stop.
using KitPerCodeFn = int (*)(const KitCodeRecord* code);

// Exposure: Exposure, MaxExposure, Gain, MaxGain, TargetWhite,
// TargetWhiteWindow, ImageMustConform, NumUpdates, FrameRate, SpecExclusion,
// SpecSaturation, SpecLimit, FixedExposure, FixedGain, FixedFrameRate.
struct KitExposureSettings {
  u32 values[15];
};
inline constexpr int kExposureMaxExposure = 1;
inline constexpr int kExposureMaxGain = 3;
inline constexpr int kExposureFrameRate = 8;

struct KitCenteringWindow {
  u32 left, top, right, bottom;  // image pixels
};

// An image region: left, top, end column, end row (the ends excluded).
struct KitImageRegion {
  u32 left, top, right, bottom;
};

// The intelligent image: a region placed relative to the last decoded symbol.
// With (cx, cy) the centre and H the height of the symbol's bounds in the
// frame and u = H / unit_divisor pixels per unit: the region's centre is
// (cx + x_offset * u, cy - y_offset * u) (offsets signed, y upward), it spans
// width x height units, and it is resampled to (width * resolution) x
// (height * resolution) 8-bit gray pixels (format 1). Pixels outside the
// frame are white.
struct KitIntellImageParams {
  u32 unit_divisor;  // the symbol's height in units
  u32 x_offset;      // signed
  u32 y_offset;      // signed
  u32 width;
  u32 height;
  u32 resolution;    // output pixels per unit
  u32 format;        // 1: 8-bit gray
  u32 reserved;
};

using KitWaitForDecodeFn = int (*)(u32 time_limit, u8* buffer, u8* code_letter, u8* aim_letter, u8* modifier,
                                   u16* length, KitKeepGoingFn keep_going);
using KitWaitForMultipleDecodesFn = int (*)(u32 time_limit, KitPerCodeFn per_code, KitKeepGoingFn keep_going);
// (buffer, size out, left, top, end column, end row, subsample 1..8, bits per
// pixel 8, illumination 0/1, then five values the kit ignores).
using KitGetImageFn = int (*)(u8* buffer, u32* size, u32 left, u32 top, u16 right, u16 bottom, u16 subsample,
                              u16 bits, u32 illumination, u16 r1, u16 r2, u16 r3, u32 r4, u32 r5);

}  // namespace ce::decoderkit
