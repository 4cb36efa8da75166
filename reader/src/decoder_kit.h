// The decoder kit oemDecodeCE as the library links it: by ordinal. Every
// operation is listed once below with its ordinal and type; `Kit()` gives the
// bound operations. A kit whose library or any operation is missing answers
// every call with 11 (its library was not found).
#pragma once
#include <type_traits>

#include "ce/decoder_kit.h"

namespace kx {

using ce::decoderkit::u16;
using ce::decoderkit::u32;
using ce::decoderkit::u8;
using ce::decoderkit::KitCenteringWindow;
using ce::decoderkit::KitCodeRecord;
using ce::decoderkit::KitExposureSettings;
using ce::decoderkit::KitImageRegion;
using ce::decoderkit::KitIntellImageParams;
using ce::decoderkit::KitKeepGoingFn;
using ce::decoderkit::KitPerCodeFn;

// X(member, ordinal, function type)
#define KX_DECODER_KIT_OPERATIONS(X)                                                                       \
  X(GetErrorMessage, ce::decoderkit::kOrdGetErrorMessage, int(char16_t*, int))                             \
  X(Connect, ce::decoderkit::kOrdConnect, int())                                                           \
  X(Disconnect, ce::decoderkit::kOrdDisconnect, int())                                                     \
  X(GetAPIRevision, ce::decoderkit::kOrdGetAPIRevision, int(char16_t*))                                    \
  X(AimerOn, ce::decoderkit::kOrdAimerOn, int(u32))                                                        \
  X(LightsOn, ce::decoderkit::kOrdLightsOn, int(u32))                                                      \
  X(AcquireImage, ce::decoderkit::kOrdAcquireImage, int(u32))                                              \
  X(GetImage, ce::decoderkit::kOrdGetImage,                                                                \
    int(u8*, u32*, u32, u32, u16, u16, u16, u16, u32, u16, u16, u16, u32, u32))                            \
  X(GetImageData, ce::decoderkit::kOrdGetImageData, int(u32, u8*, u32*))                                   \
  X(GetImagerInfo, ce::decoderkit::kOrdGetImagerInfo, int(u16*, u16*, u16*))                               \
  X(GetLastImageSize, ce::decoderkit::kOrdGetLastImageSize, int(u16*, u16*, u32*))                         \
  X(ImageStreamInit, ce::decoderkit::kOrdImageStreamInit, int(u32, const KitImageRegion*, u32))            \
  X(ImageStreamStart, ce::decoderkit::kOrdImageStreamStart, int())                                         \
  X(ImageStreamRead, ce::decoderkit::kOrdImageStreamRead, int(u8*, u32*))                                  \
  X(ImageStreamStop, ce::decoderkit::kOrdImageStreamStop, int())                                           \
  X(StartIntellImgXfer, ce::decoderkit::kOrdStartIntellImgXfer, int(const KitIntellImageParams*))          \
  X(GetSetupImager, ce::decoderkit::kOrdGetSetupImager, int(u32, u32*))                                    \
  X(SetExposureMode, ce::decoderkit::kOrdSetExposureMode, int(u32))                                        \
  X(SetExposureSettings, ce::decoderkit::kOrdSetExposureSettings, int(const KitExposureSettings*))         \
  X(GetExposureSettings, ce::decoderkit::kOrdGetExposureSettings, int(KitExposureSettings*))               \
  X(GetDecodeCenteringWindow, ce::decoderkit::kOrdGetDecodeCenteringWindow,                                \
    int(u32, u32*, KitCenteringWindow*))                                                                   \
  X(GetDecodeTime, ce::decoderkit::kOrdGetDecodeTime, int(u32*))                                           \
  X(GetMaxMessageChars, ce::decoderkit::kOrdGetMaxMessageChars, int(u16*))                                 \
  X(GetPrintWeight, ce::decoderkit::kOrdGetPrintWeight, int(u32, u16*))                                    \
  X(SetDecodeCenteringWindow, ce::decoderkit::kOrdSetDecodeCenteringWindow,                                \
    int(u32, const KitCenteringWindow*))                                                                   \
  X(SetPrintWeight, ce::decoderkit::kOrdSetPrintWeight, int(u32, u16))                                     \
  X(DefaultSymbology, ce::decoderkit::kOrdDefaultSymbology, int(const int*))                               \
  X(DisableSymbology, ce::decoderkit::kOrdDisableSymbology, int(const int*))                               \
  X(EnableSymbology, ce::decoderkit::kOrdEnableSymbology, int(const int*))                                 \
  X(EnableSymbologyAll, ce::decoderkit::kOrdEnableSymbologyAll, int())                                     \
  X(DisableSymbologyAll, ce::decoderkit::kOrdDisableSymbologyAll, int())                                   \
  X(GetSetupAll, ce::decoderkit::kOrdGetSetupAll, int(u32, int*))                                          \
  X(GetSetupAusPost, ce::decoderkit::kOrdGetSetupAusPost, int(u32, u32*))                                  \
  X(GetSetupAztec, ce::decoderkit::kOrdGetSetupAztec, int(u32, u32*, u16*, u16*))                          \
  X(GetSetupBPO, ce::decoderkit::kOrdGetSetupBPO, int(u32, u32*))                                          \
  X(GetSetupCanPost, ce::decoderkit::kOrdGetSetupCanPost, int(u32, u32*))                                  \
  X(GetSetupCodabar, ce::decoderkit::kOrdGetSetupCodabar, int(u32, u32*, u16*, u16*, u32*, u32*, u32*))    \
  X(GetSetupCodablock, ce::decoderkit::kOrdGetSetupCodablock, int(u32, u32*, u16*, u16*))                  \
  X(GetSetupCode11, ce::decoderkit::kOrdGetSetupCode11, int(u32, u32*, u16*, u16*, u32*))                  \
  X(GetSetupCode128, ce::decoderkit::kOrdGetSetupCode128, int(u32, u32*, u16*, u16*))                      \
  X(GetSetupCode39, ce::decoderkit::kOrdGetSetupCode39,                                                    \
    int(u32, u32*, u16*, u16*, u32*, u32*, u32*, u32*, u32*))                                              \
  X(GetSetupCode49, ce::decoderkit::kOrdGetSetupCode49, int(u32, u32*, u16*, u16*))                        \
  X(GetSetupCode93, ce::decoderkit::kOrdGetSetupCode93, int(u32, u32*, u16*, u16*))                        \
  X(GetSetupComposite, ce::decoderkit::kOrdGetSetupComposite, int(u32, u32*, u16*, u16*))                  \
  X(GetSetupCompositeEx, ce::decoderkit::kOrdGetSetupCompositeEx, int(u32, u32*, u16*, u16*, u32*))        \
  X(GetSetupDataMatrix, ce::decoderkit::kOrdGetSetupDataMatrix, int(u32, u32*, u16*, u16*))                \
  X(GetSetupDutchPost, ce::decoderkit::kOrdGetSetupDutchPost, int(u32, u32*))                              \
  X(GetSetupEAN13, ce::decoderkit::kOrdGetSetupEAN13, int(u32, u32*, u32*, u32*, u32*, u32*, u32*))        \
  X(GetSetupEAN8, ce::decoderkit::kOrdGetSetupEAN8, int(u32, u32*, u32*, u32*, u32*, u32*, u32*))          \
  X(GetSetupIATA25, ce::decoderkit::kOrdGetSetupIATA25, int(u32, u32*, u16*, u16*))                        \
  X(GetSetupInt25, ce::decoderkit::kOrdGetSetupInt25, int(u32, u32*, u16*, u16*, u32*, u32*))              \
  X(GetSetupISBT, ce::decoderkit::kOrdGetSetupISBT, int(u32, u32*))                                        \
  X(GetSetupJapost, ce::decoderkit::kOrdGetSetupJapost, int(u32, u32*))                                    \
  X(GetSetupMaxicode, ce::decoderkit::kOrdGetSetupMaxicode, int(u32, u32*, u16*, u16*, u32*))              \
  X(GetSetupMesa, ce::decoderkit::kOrdGetSetupMesa, int(u32, u32*, u32*, u32*, u32*, u32*, u32*))          \
  X(GetSetupMicroPDF, ce::decoderkit::kOrdGetSetupMicroPDF, int(u32, u32*, u16*, u16*))                    \
  X(GetSetupMSI, ce::decoderkit::kOrdGetSetupMSI, int(u32, u32*, u16*, u16*, u32*))                        \
  X(GetSetupOCR, ce::decoderkit::kOrdGetSetupOCR,                                                          \
    int(u32, u32*, char16_t*, char16_t*, char16_t*, char16_t*, u32*))                                      \
  X(GetSetupPDF417, ce::decoderkit::kOrdGetSetupPDF417, int(u32, u32*, u16*, u16*))                        \
  X(GetSetupPlanet, ce::decoderkit::kOrdGetSetupPlanet, int(u32, u32*, u32*))                              \
  X(GetSetupPostnet, ce::decoderkit::kOrdGetSetupPostnet, int(u32, u32*, u32*))                            \
  X(GetSetupQR, ce::decoderkit::kOrdGetSetupQR, int(u32, u32*, u16*, u16*))                                \
  X(GetSetupRSS, ce::decoderkit::kOrdGetSetupRSS, int(u32, u32*, u16*, u16*))                              \
  X(GetSetupUPCA, ce::decoderkit::kOrdGetSetupUPCA, int(u32, u32*, u32*, u32*, u32*, u32*, u32*, u32*))    \
  X(GetSetupUPCE, ce::decoderkit::kOrdGetSetupUPCE,                                                        \
    int(u32, u32*, u32*, u32*, u32*, u32*, u32*, u32*, u32*, u32*))                                        \
  X(SetupAztec, ce::decoderkit::kOrdSetupAztec, int(u16, u16))                                             \
  X(SetupCodabar, ce::decoderkit::kOrdSetupCodabar, int(u32, u32, u32, u16, u16))                          \
  X(SetupCodablock, ce::decoderkit::kOrdSetupCodablock, int(u16, u16))                                     \
  X(SetupCode11, ce::decoderkit::kOrdSetupCode11, int(u32, u16, u16))                                      \
  X(SetupCode128, ce::decoderkit::kOrdSetupCode128, int(u16, u16))                                         \
  X(SetupCode39, ce::decoderkit::kOrdSetupCode39, int(u32, u32, u32, u32, u32, u16, u16))                  \
  X(SetupCode49, ce::decoderkit::kOrdSetupCode49, int(u16, u16))                                           \
  X(SetupCode93, ce::decoderkit::kOrdSetupCode93, int(u16, u16))                                           \
  X(SetupComposite, ce::decoderkit::kOrdSetupComposite, int(u16, u16))                                     \
  X(SetupCompositeEx, ce::decoderkit::kOrdSetupCompositeEx, int(u16, u16, u32))                            \
  X(SetupDataMatrix, ce::decoderkit::kOrdSetupDataMatrix, int(u16, u16))                                   \
  X(SetupEAN13, ce::decoderkit::kOrdSetupEAN13, int(u32, u32, u32, u32, u32))                              \
  X(SetupEAN8, ce::decoderkit::kOrdSetupEAN8, int(u32, u32, u32, u32, u32))                                \
  X(SetupIATA25, ce::decoderkit::kOrdSetupIATA25, int(u16, u16))                                           \
  X(SetupInt25, ce::decoderkit::kOrdSetupInt25, int(u32, u32, u16, u16))                                   \
  X(SetupMaxicode, ce::decoderkit::kOrdSetupMaxicode, int(u32, u16, u16))                                  \
  X(SetupMesa, ce::decoderkit::kOrdSetupMesa, int(u32, u32, u32, u32, u32, u32))                           \
  X(SetupMicroPDF, ce::decoderkit::kOrdSetupMicroPDF, int(u16, u16))                                       \
  X(SetupMSI, ce::decoderkit::kOrdSetupMSI, int(u16, u16, u32))                                            \
  X(SetupOCR, ce::decoderkit::kOrdSetupOCR,                                                                \
    int(u32, const char16_t*, const char16_t*, const char16_t*, const char16_t*, u32))                     \
  X(SetupPDF417, ce::decoderkit::kOrdSetupPDF417, int(u16, u16))                                           \
  X(SetupPlanet, ce::decoderkit::kOrdSetupPlanet, int(u32))                                                \
  X(SetupPostnet, ce::decoderkit::kOrdSetupPostnet, int(u32))                                              \
  X(SetupQR, ce::decoderkit::kOrdSetupQR, int(u16, u16))                                                   \
  X(SetupRSS, ce::decoderkit::kOrdSetupRSS, int(u16, u16))                                                 \
  X(SetupUPCA, ce::decoderkit::kOrdSetupUPCA, int(u32, u32, u32, u32, u32, u32))                           \
  X(SetupUPCE, ce::decoderkit::kOrdSetupUPCE, int(u32, u32, u32, u32, u32, u32, u32))                      \
  X(SetDecodeAttemptLimit, ce::decoderkit::kOrdSetDecodeAttemptLimit, int(u32, u16))                       \
  X(GetDecodeAttemptLimit, ce::decoderkit::kOrdGetDecodeAttemptLimit, int(u32, u16*))                      \
  X(SetSearchTimeLimit, ce::decoderkit::kOrdSetSearchTimeLimit, int(u32, u16))                             \
  X(GetSearchTimeLimit, ce::decoderkit::kOrdGetSearchTimeLimit, int(u32, u16*))                            \
  X(WaitForDecode, ce::decoderkit::kOrdWaitForDecode,                                                      \
    int(u32, u8*, u8*, u8*, u8*, u16*, KitKeepGoingFn))                                                    \
  X(WaitForMultipleDecodes, ce::decoderkit::kOrdWaitForMultipleDecodes, int(u32, KitPerCodeFn, KitKeepGoingFn))

// The kit's operations, one pointer each.
struct KitCalls {
// Each entry becomes one pointer member; AimerOn, for instance, turns into int (*AimerOn)(u32).
// The types are written as plain function types, after which a star and a name would not parse, so
// add_pointer_t forms the pointer. Commas within a type's parentheses do not split the macro
// argument. The ordinal is not used here, only when the kit is bound.
#define KX_KIT_MEMBER(member, ordinal, type) std::add_pointer_t<type> member;
  KX_DECODER_KIT_OPERATIONS(KX_KIT_MEMBER)
#undef KX_KIT_MEMBER
};

// Loads oemDecodeCE.dll and takes every operation by its ordinal. False (and
// nothing held) when the library or any operation is missing. Called when
// the library attaches; a caller that never attached it (a program that is
// not one of the set) binds on its first call instead.
bool BindDecoderKit();
// Lets the kit go (the library's detach).
void ReleaseDecoderKit();

// The bound operations (bound on first use; a missing kit answers 11).
const KitCalls& Kit();

}  // namespace kx
