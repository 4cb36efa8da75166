// The functions of the imager options, image capture and settings file
// (not built yet): each answers 16, not supported, and touches nothing. Each
// goes from this file when its real body is written.
#include "kxdecodece.h"

// The outputs are not written, so a caller must look at the result before using either variable.
int KXGetLEDIntensity(uint16_t* aimer, uint16_t* illumination) { return KX_NOT_SUPPORTED; }
int KXSetLEDIntensity(uint16_t aimer, uint16_t illumination) { return KX_NOT_SUPPORTED; }
// Pointers are not examined: a null one gets the same answer as a good one.
int KXGetExposureSettings(ExposureSettings* settings) { return KX_NOT_SUPPORTED; }
int KXSetExposureSettings(const ExposureSettings* settings) { return KX_NOT_SUPPORTED; }
int KXSetExposureMode(uint32_t mode) { return KX_NOT_SUPPORTED; }
// No mode is remembered, so setting one has no effect on a later get.
int KXSetScanMode(uint32_t mode) { return KX_NOT_SUPPORTED; }
int KXGetScanMode(uint32_t* mode) { return KX_NOT_SUPPORTED; }
int KXGetPrintWeight(uint32_t flag, uint16_t* weight) { return KX_NOT_SUPPORTED; }
int KXSetPrintWeight(uint16_t weight) { return KX_NOT_SUPPORTED; }
int KXGetDecodeCenteringWindow(uint32_t flag, uint32_t* enable, CenteringWindow* window) { return KX_NOT_SUPPORTED; }
int KXSetDecodeCenteringWindow(uint32_t enable, const CenteringWindow* window) { return KX_NOT_SUPPORTED; }
// The limit variable keeps whatever the caller had in it.
int KXGetDecodeAttemptLimit(uint16_t* limit) { return KX_NOT_SUPPORTED; }
int KXSetDecodeAttemptLimit(uint16_t limit) { return KX_NOT_SUPPORTED; }
int KXGetSearchTimeLimit(uint16_t* limit) { return KX_NOT_SUPPORTED; }
int KXSetSearchTimeLimit(uint16_t limit) { return KX_NOT_SUPPORTED; }
// The lamps are not switched, whether on is zero or not.
int KXAimerOn(uint32_t on) { return KX_NOT_SUPPORTED; }
int KXLightsOn(uint32_t on) { return KX_NOT_SUPPORTED; }
int KXGetImagerInfo(uint16_t* a, uint16_t* b, uint16_t* c) { return KX_NOT_SUPPORTED; }
int KXGetSetupImager(uint32_t flag, uint32_t* values) { return KX_NOT_SUPPORTED; }
// No image is taken, so there is nothing for the image getters to hand out.
int KXAcquireImage(uint32_t illumination) { return KX_NOT_SUPPORTED; }
// Neither the buffer nor the size is touched; a size passed in comes back as it was and must not
// be taken for a byte count.
int KXGetImage(uint8_t* buffer, uint32_t* size, uint32_t left, uint32_t top, uint16_t right, uint16_t bottom, uint16_t subsample, uint16_t bits, uint32_t illumination, uint16_t r1, uint16_t r2, uint16_t r3, uint32_t r4, uint32_t r5) { return KX_NOT_SUPPORTED; }
int KXGetImageData(uint32_t bufferBytes, uint8_t* buffer, uint32_t* size) { return KX_NOT_SUPPORTED; }
int KXGetLastImageSize(uint16_t* width, uint16_t* height, uint32_t* bytes) { return KX_NOT_SUPPORTED; }
// The stream calls keep no state between them, so their order makes no difference and a stop
// without a start gets the same answer.
int KXImageStreamInit(uint32_t subsample, uint32_t* region, uint32_t flags) { return KX_NOT_SUPPORTED; }
int KXImageStreamStart(void) { return KX_NOT_SUPPORTED; }
int KXImageStreamRead(uint8_t* buffer, uint32_t* size) { return KX_NOT_SUPPORTED; }
int KXImageStreamStop(void) { return KX_NOT_SUPPORTED; }
int KXStartIntellImgXfer(const IntellImageParams* params) { return KX_NOT_SUPPORTED; }
// The path and the image are not checked and no file is created.
int KXMakeImageFile(const char16_t* path, const uint8_t* gray, uint32_t size, uint16_t width, uint16_t height, uint32_t options) { return KX_NOT_SUPPORTED; }
// Nothing is saved or loaded, and the current settings stay as they are.
int KXSaveConfigFile(const char16_t* path) { return KX_NOT_SUPPORTED; }
int KXLoadConfigFile(const char16_t* path) { return KX_NOT_SUPPORTED; }
