/* KXdecodece, the code reader library: the 109 KX functions, their records
 * and result codes. Every function returns an int result code, 0 for success.
 * Text is UTF-16 in 16-bit units (char16_t). The library is a shared library
 * with C linkage (build/lib/libKXdecodece.so, module name "KXdecodece.dll"):
 * programs of the set link it by name, and any C program running inside a
 * terminal can link it too.
 *
 * All state is per process; the library expects calls from one thread at a
 * time. Usable from C (C11) and C++. */
#pragma once
#include <stdint.h>
#ifdef __cplusplus
#define KX_API extern "C" __attribute__((visibility("default")))
#else
#include <uchar.h>
#define KX_API extern __attribute__((visibility("default")))
#endif

/* ReaderResultCode: 0 and the decoder kit's codes 1 to 22. */
typedef enum ReaderResultCode {
  KX_SUCCESS = 0,
  KX_BAD_FILE_NAME = 1,
  KX_BAD_REGION = 3,
  KX_DRIVER_FAILED = 4,           /* engine driver communication failed */
  KX_FILE_ERROR = 6,              /* an image or settings file cannot be created, opened or written */
  KX_NO_MEMORY = 9,               /* also: no shared intensity block; a fault handing a read over */
  KX_NO_DECODE = 10,              /* also: a multi-code read collected fewer codes than Read Times */
  KX_DRIVER_MISSING = 11,         /* the engine driver's (or the decoder kit's) library is missing */
  KX_NO_IMAGE = 12,
  KX_NO_RESPONSE = 13,            /* the engine did not respond */
  KX_NOT_CONNECTED = 14,
  KX_BAD_PARAMETER = 15,          /* an argument out of range */
  KX_NOT_SUPPORTED = 16,          /* also: exposure mode 1, multi-code mode in the raw read */
  KX_STOPPED = 20,                /* the caller's keep-going function stopped a read */
  KX_INTELL_IMAGE = 21,
  KX_INTELL_IMAGE_TOO_LARGE = 22
} ReaderResultCode;

enum {
  KX_MAX_MESSAGE_CHARS = 4096,     /* the longest message */
  KX_MESSAGE_BUFFER_CHARS = 4097,  /* a read's message buffer: the longest message and its terminator */
  KX_MASK_ELEMENTS = 100,          /* SymbologyMask and enable arrays that callers pass */
  KX_ERROR_TEXT_CHARS = 53,        /* the longest error text (52) and its terminator */
  KX_OCR_TEMPLATE_CHARS = 512,     /* OCR template buffer: at most 511 characters and the terminator */
  KX_OCR_GROUP_CHARS = 60          /* group G, group H and check set: at most 59 characters each */
};

/* The caller's keep-going function: non-zero to go on reading. */
typedef int (*KXKeepGoingFn)(void);

/* ExposureSettings: the decoder kit's 15 exposure values, in this order. */
enum {
  KX_EXPOSURE = 0,
  KX_MAX_EXPOSURE = 1,
  KX_GAIN = 2,
  KX_MAX_GAIN = 3,
  KX_TARGET_WHITE = 4,
  KX_TARGET_WHITE_WINDOW = 5,
  KX_IMAGE_MUST_CONFORM = 6,
  KX_NUM_UPDATES = 7,
  KX_FRAME_RATE = 8,
  KX_SPEC_EXCLUSION = 9,
  KX_SPEC_SATURATION = 10,
  KX_SPEC_LIMIT = 11,
  KX_FIXED_EXPOSURE = 12,
  KX_FIXED_GAIN = 13,
  KX_FIXED_FRAME_RATE = 14,
  KX_EXPOSURE_VALUES = 15
};
typedef struct ExposureSettings {
  uint32_t values[KX_EXPOSURE_VALUES];
} ExposureSettings;

/* CenteringWindow: in image pixels (Left 0..319, Top 0..239, Right 320..639, Bottom 240..479). */
typedef struct CenteringWindow {
  uint32_t Left, Top, Right, Bottom;
} CenteringWindow;

/* IntellImageParams: eight values whose meaning is the decoder kit's. */
typedef struct IntellImageParams {
  uint32_t values[8];
} IntellImageParams;

/* Frame, connection, indicator, texts. */
KX_API int KXConnect(void);
KX_API int KXDisconnect(void);
KX_API int KXGetIndicator(uint16_t* led, uint16_t* buzzer);
KX_API int KXSetIndicator(uint16_t led, uint16_t buzzer);
KX_API int KXGetAPIRevision(char16_t* text);
KX_API int KXGetErrorMessage(char16_t* text, int code);

/* Symbology selection: masks of KX_MASK_ELEMENTS ints indexed by SymbologyId. */
KX_API int KXEnableSymbology(const int* mask);
KX_API int KXDisableSymbology(const int* mask);
KX_API int KXDefaultSymbology(const int* mask);
KX_API int KXEnableSymbologyAll(void);
KX_API int KXDisableSymbologyAll(void);
KX_API int KXGetSetupAll(uint32_t flag, int* enable);

/* Symbology getters: flag 1 the current setup, 0 the kit's defaults. */
KX_API int KXGetSetupAztec(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupMesa(uint32_t flag, uint32_t* upcaMesa, uint32_t* ean13Mesa, uint32_t* code39Mesa,
                          uint32_t* code128Mesa, uint32_t* int2of5Mesa, uint32_t* code93Mesa);
KX_API int KXGetSetupCodabar(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max,
                             uint32_t* outputStartStopCode, uint32_t* readOnCheckChar, uint32_t* outputCheckChar);
KX_API int KXGetSetupCode11(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max,
                            uint32_t* readOn2CheckDigit);
KX_API int KXGetSetupCode128(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupCode39(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max,
                            uint32_t* outputStartStopCode, uint32_t* fullAscii, uint32_t* append,
                            uint32_t* readOnCheckChar, uint32_t* outputCheckChar);
KX_API int KXGetSetupCode49(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupCode93(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupComposite(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupCompositeEx(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max,
                                 uint32_t* upcEanComposite);
KX_API int KXGetSetupDataMatrix(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupEAN8(uint32_t flag, uint32_t* enable, uint32_t* outputCheckChar, uint32_t* requestAddon,
                          uint32_t* separateAddon, uint32_t* append2DigitAddon, uint32_t* append5DigitAddon);
KX_API int KXGetSetupEAN13(uint32_t flag, uint32_t* enable, uint32_t* outputCheckChar, uint32_t* requestAddon,
                           uint32_t* separateAddon, uint32_t* append2DigitAddon, uint32_t* append5DigitAddon);
KX_API int KXGetSetupInt25(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max,
                           uint32_t* readOnCheckDigit, uint32_t* outputCheckDigit);
KX_API int KXGetSetupMaxicode(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max,
                              uint32_t* onlyCarrierMessage);
KX_API int KXGetSetupMicroPDF(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupPDF417(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupPostnet(uint32_t flag, uint32_t* enable, uint32_t* outputCheckDigit);
KX_API int KXGetSetupQR(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupRSS(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupUPCA(uint32_t flag, uint32_t* enable, uint32_t* outputCheckDigit, uint32_t* requestAddon,
                          uint32_t* separateAddon, uint32_t* append2DigitAddon, uint32_t* append5DigitAddon,
                          uint32_t* outputSystemNumber);
KX_API int KXGetSetupUPCE(uint32_t flag, uint32_t* enableE0, uint32_t* enableE1, uint32_t* outputCheckDigit,
                          uint32_t* requestAddon, uint32_t* expandVersionE, uint32_t* separateAddon,
                          uint32_t* append2DigitAddon, uint32_t* append5DigitAddon, uint32_t* outputSystemNumber);
KX_API int KXGetSetupISBT(uint32_t flag, uint32_t* enable);
KX_API int KXGetSetupBPO(uint32_t flag, uint32_t* enable);
KX_API int KXGetSetupCanPost(uint32_t flag, uint32_t* enable);
KX_API int KXGetSetupAusPost(uint32_t flag, uint32_t* enable);
KX_API int KXGetSetupIATA25(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupCodablock(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max);
KX_API int KXGetSetupJapost(uint32_t flag, uint32_t* enable);
KX_API int KXGetSetupPlanet(uint32_t flag, uint32_t* enable, uint32_t* outputCheckDigit);
KX_API int KXGetSetupDutchPost(uint32_t flag, uint32_t* enable);
KX_API int KXGetSetupMSI(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max, uint32_t* outputCheckChar);

/* Symbology setters (enables go through the masks). */
KX_API int KXSetupAztec(uint16_t min, uint16_t max);
KX_API int KXSetupMesa(uint32_t upcaMesa, uint32_t ean13Mesa, uint32_t code39Mesa, uint32_t code128Mesa,
                       uint32_t int2of5Mesa, uint32_t code93Mesa);
KX_API int KXSetupCodabar(uint32_t outputStartStopCode, uint32_t readOnCheckChar, uint32_t outputCheckChar,
                          uint16_t min, uint16_t max);
KX_API int KXSetupCode11(uint32_t readOn2CheckDigit, uint16_t min, uint16_t max);
KX_API int KXSetupCode128(uint16_t min, uint16_t max);
/* append has no effect: the library always sends 0. */
KX_API int KXSetupCode39(uint32_t outputStartStopCode, uint32_t readOnCheckChar, uint32_t outputCheckChar,
                         uint32_t fullAscii, uint32_t append, uint16_t min, uint16_t max);
KX_API int KXSetupCode49(uint16_t min, uint16_t max);
KX_API int KXSetupCode93(uint16_t min, uint16_t max);
KX_API int KXSetupComposite(uint16_t min, uint16_t max);
KX_API int KXSetupCompositeEx(uint16_t min, uint16_t max, uint32_t upcEanComposite);
KX_API int KXSetupDataMatrix(uint16_t min, uint16_t max);
KX_API int KXSetupEAN8(uint32_t outputCheckChar, uint32_t append2DigitAddon, uint32_t append5DigitAddon,
                       uint32_t requestAddon, uint32_t separateAddon);
KX_API int KXSetupEAN13(uint32_t outputCheckChar, uint32_t append2DigitAddon, uint32_t append5DigitAddon,
                        uint32_t requestAddon, uint32_t separateAddon);
KX_API int KXSetupInt25(uint32_t readOnCheckDigit, uint32_t outputCheckDigit, uint16_t min, uint16_t max);
KX_API int KXSetupMaxicode(uint32_t onlyCarrierMessage, uint16_t min, uint16_t max);
KX_API int KXSetupMicroPDF(uint16_t min, uint16_t max);
KX_API int KXSetupPDF417(uint16_t min, uint16_t max);
KX_API int KXSetupPostnet(uint32_t outputCheckDigit);
KX_API int KXSetupQR(uint16_t min, uint16_t max);
KX_API int KXSetupRSS(uint16_t min, uint16_t max);
KX_API int KXSetupUPCA(uint32_t outputCheckDigit, uint32_t outputSystemNumber, uint32_t append2DigitAddon,
                       uint32_t append5DigitAddon, uint32_t requestAddon, uint32_t separateAddon);
KX_API int KXSetupUPCE(uint32_t outputCheckDigit, uint32_t outputSystemNumber, uint32_t expandVersionE,
                       uint32_t append2DigitAddon, uint32_t append5DigitAddon, uint32_t requestAddon,
                       uint32_t separateAddon);
KX_API int KXSetupIATA25(uint16_t min, uint16_t max);
KX_API int KXSetupCodablock(uint16_t min, uint16_t max);
KX_API int KXSetupPlanet(uint32_t outputCheckDigit);
KX_API int KXSetupMSI(uint16_t min, uint16_t max, uint32_t outputCheckChar);

/* OCR: buffers of KX_OCR_TEMPLATE_CHARS and KX_OCR_GROUP_CHARS characters.
 * KXSetupOCR takes the presets "ISBN_JPN" and "ISBN_CCODE_JPN" as templates;
 * null groups take their defaults. */
KX_API int KXGetSetupOCR(uint32_t flag, uint32_t* font, char16_t* templ, char16_t* groupG, char16_t* groupH,
                         char16_t* checkSet, uint32_t* direction);
KX_API int KXSetupOCR(uint32_t font, const char16_t* templ, const char16_t* groupG, const char16_t* groupH,
                      const char16_t* checkSet, uint32_t direction);

/* Reading. Read Mode 0 single read, 1 multi-step reading, 2 multi-code
 * reading; Read Times 1..10; the separator is one UTF-16 character (0 none). */
KX_API int KXGetDecodeMode(uint16_t* readMode, uint16_t* readTimes, uint16_t* separator);
KX_API int KXSetDecodeMode(uint16_t readMode, uint16_t readTimes, uint16_t separator);
/* message: KX_MESSAGE_BUFFER_CHARS characters; codeId, aimId, aimModifier:
 * one character each; length: bytes as read (modes 0, 1) or characters of
 * the joined text (mode 2). */
KX_API int KXWaitForDecode(uint32_t timeLimit, char16_t* message, char16_t* codeId, char16_t* aimId,
                           char16_t* aimModifier, uint16_t* length, KXKeepGoingFn keepGoing);
KX_API int KXWaitForDecodeRaw(uint32_t timeLimit, uint8_t* message, uint16_t* codeId, uint16_t* aimId,
                              uint16_t* aimModifier, uint16_t* length, KXKeepGoingFn keepGoing);
KX_API int KXGetMaxMessageChars(uint16_t* chars);
KX_API int KXGetDecodeTime(uint32_t* time);

/* Imager, exposure and decode options. */
KX_API int KXGetLEDIntensity(uint16_t* aimer, uint16_t* illumination);
KX_API int KXSetLEDIntensity(uint16_t aimer, uint16_t illumination);
KX_API int KXGetExposureSettings(ExposureSettings* settings);
KX_API int KXSetExposureSettings(const ExposureSettings* settings);
KX_API int KXSetExposureMode(uint32_t mode);
KX_API int KXSetScanMode(uint32_t mode);
KX_API int KXGetScanMode(uint32_t* mode);
KX_API int KXGetPrintWeight(uint32_t flag, uint16_t* weight);
KX_API int KXSetPrintWeight(uint16_t weight);
KX_API int KXGetDecodeCenteringWindow(uint32_t flag, uint32_t* enable, CenteringWindow* window);
KX_API int KXSetDecodeCenteringWindow(uint32_t enable, const CenteringWindow* window);
KX_API int KXGetDecodeAttemptLimit(uint16_t* limit);
KX_API int KXSetDecodeAttemptLimit(uint16_t limit);
KX_API int KXGetSearchTimeLimit(uint16_t* limit);
KX_API int KXSetSearchTimeLimit(uint16_t limit);
KX_API int KXAimerOn(uint32_t on);
KX_API int KXLightsOn(uint32_t on);
KX_API int KXGetImagerInfo(uint16_t* a, uint16_t* b, uint16_t* c);
KX_API int KXGetSetupImager(uint32_t flag, uint32_t* values);

/* Image capture, streaming and image files. */
KX_API int KXAcquireImage(uint32_t illumination);
KX_API int KXGetImage(uint8_t* buffer, uint32_t* size, uint32_t left, uint32_t top, uint16_t right, uint16_t bottom,
                      uint16_t subsample, uint16_t bits, uint32_t illumination, uint16_t r1, uint16_t r2, uint16_t r3,
                      uint32_t r4, uint32_t r5);
KX_API int KXGetImageData(uint32_t bufferBytes, uint8_t* buffer, uint32_t* size);
KX_API int KXGetLastImageSize(uint16_t* width, uint16_t* height, uint32_t* bytes);
KX_API int KXImageStreamInit(uint32_t subsample, uint32_t* region, uint32_t flags);
KX_API int KXImageStreamStart(void);
KX_API int KXImageStreamRead(uint8_t* buffer, uint32_t* size);
KX_API int KXImageStreamStop(void);
KX_API int KXStartIntellImgXfer(const IntellImageParams* params);
KX_API int KXMakeImageFile(const char16_t* path, const uint8_t* gray, uint32_t size, uint16_t width, uint16_t height,
                           uint32_t options);

/* The settings file KXSet.ini. */
KX_API int KXSaveConfigFile(const char16_t* path);
KX_API int KXLoadConfigFile(const char16_t* path);
