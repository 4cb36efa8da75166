// The kit's export table: every operation by its ordinal.
#include "ce/module.h"
#include "kit_exports.h"
#include "kit_state.h"

namespace {

using namespace ce::decoderkit;

// Builds one table entry as name, ordinal, address, so KIT_EXPORT(kOrdConnect, KitConnect) becomes
// {"KitConnect", kOrdConnect, address of KitConnect}. The name is the function's own spelling
// turned into a string, so renaming a function also renames its entry. The cast to void* drops the
// signature: neither a wrong argument list in a caller nor an ordinal paired with the wrong
// function shows up at compile time. It also needs `fn` to name exactly one function, which C
// linkage ensures for those in kit_exports.h.
#define KIT_EXPORT(ordinal, fn) {#fn, ordinal, reinterpret_cast<void*>(&fn)}

// Runs for each reason the loader reports, but acts on process detach alone; other reasons leave
// the kit untouched, so loading the module does not connect to the engine. That stays the job of
// KitConnect. The result of Disconnect is dropped, as nobody is left to receive it when the
// process is going away.
ce::BOOL KitEntry(ce::DWORD reason) {
  // A process that goes away without disconnecting lets the engine go.
  if (reason == ce::DLL_PROCESS_DETACH) Kit::Get().Disconnect();
  // Nonzero for every reason. By the usual DLL entry convention, returning 0 on process attach
  // would make the load fail.
  return 1;
}

}  // namespace

// Each entry carries its own ordinal, so the order of the list has no meaning and entries can be
// moved or grouped freely. What must not change is the pairing: a caller that looks up an ordinal
// gets whatever address stands beside it and calls it with the arguments it expects there. To add
// an operation, declare it in kit_exports.h, give it an unused ordinal next to the others, and add
// its entry here; without the entry it compiles but cannot be found by ordinal. The getter and
// setter of one symbology are separate entries, so take care that a KitGetSetup ordinal is not
// paired with the KitSetup function.
CE_MODULE_EXPORTS(
    KIT_EXPORT(kOrdGetErrorMessage, KitGetErrorMessage), KIT_EXPORT(kOrdConnect, KitConnect),
    KIT_EXPORT(kOrdDisconnect, KitDisconnect), KIT_EXPORT(kOrdGetAPIRevision, KitGetAPIRevision),
    KIT_EXPORT(kOrdAimerOn, KitAimerOn), KIT_EXPORT(kOrdLightsOn, KitLightsOn),
    KIT_EXPORT(kOrdAcquireImage, KitAcquireImage), KIT_EXPORT(kOrdGetImage, KitGetImage),
    KIT_EXPORT(kOrdGetImageData, KitGetImageData), KIT_EXPORT(kOrdGetImagerInfo, KitGetImagerInfo),
    KIT_EXPORT(kOrdGetLastImageSize, KitGetLastImageSize), KIT_EXPORT(kOrdImageStreamInit, KitImageStreamInit),
    KIT_EXPORT(kOrdImageStreamStart, KitImageStreamStart), KIT_EXPORT(kOrdImageStreamRead, KitImageStreamRead),
    KIT_EXPORT(kOrdImageStreamStop, KitImageStreamStop), KIT_EXPORT(kOrdStartIntellImgXfer, KitStartIntellImgXfer),
    KIT_EXPORT(kOrdGetSetupImager, KitGetSetupImager), KIT_EXPORT(kOrdSetExposureMode, KitSetExposureMode),
    KIT_EXPORT(kOrdSetExposureSettings, KitSetExposureSettings),
    KIT_EXPORT(kOrdGetExposureSettings, KitGetExposureSettings),
    KIT_EXPORT(kOrdGetDecodeCenteringWindow, KitGetDecodeCenteringWindow),
    KIT_EXPORT(kOrdGetDecodeTime, KitGetDecodeTime), KIT_EXPORT(kOrdGetMaxMessageChars, KitGetMaxMessageChars),
    KIT_EXPORT(kOrdGetPrintWeight, KitGetPrintWeight),
    KIT_EXPORT(kOrdSetDecodeCenteringWindow, KitSetDecodeCenteringWindow),
    KIT_EXPORT(kOrdSetPrintWeight, KitSetPrintWeight), KIT_EXPORT(kOrdDefaultSymbology, KitDefaultSymbology),
    KIT_EXPORT(kOrdDisableSymbology, KitDisableSymbology), KIT_EXPORT(kOrdEnableSymbology, KitEnableSymbology),
    KIT_EXPORT(kOrdEnableSymbologyAll, KitEnableSymbologyAll),
    KIT_EXPORT(kOrdDisableSymbologyAll, KitDisableSymbologyAll), KIT_EXPORT(kOrdGetSetupAll, KitGetSetupAll),
    KIT_EXPORT(kOrdGetSetupAusPost, KitGetSetupAusPost), KIT_EXPORT(kOrdGetSetupAztec, KitGetSetupAztec),
    KIT_EXPORT(kOrdGetSetupBPO, KitGetSetupBPO), KIT_EXPORT(kOrdGetSetupCanPost, KitGetSetupCanPost),
    KIT_EXPORT(kOrdGetSetupCodabar, KitGetSetupCodabar), KIT_EXPORT(kOrdGetSetupCodablock, KitGetSetupCodablock),
    KIT_EXPORT(kOrdGetSetupCode11, KitGetSetupCode11), KIT_EXPORT(kOrdGetSetupCode128, KitGetSetupCode128),
    KIT_EXPORT(kOrdGetSetupCode39, KitGetSetupCode39), KIT_EXPORT(kOrdGetSetupCode49, KitGetSetupCode49),
    KIT_EXPORT(kOrdGetSetupCode93, KitGetSetupCode93), KIT_EXPORT(kOrdGetSetupComposite, KitGetSetupComposite),
    KIT_EXPORT(kOrdGetSetupCompositeEx, KitGetSetupCompositeEx),
    KIT_EXPORT(kOrdGetSetupDataMatrix, KitGetSetupDataMatrix),
    KIT_EXPORT(kOrdGetSetupDutchPost, KitGetSetupDutchPost), KIT_EXPORT(kOrdGetSetupEAN13, KitGetSetupEAN13),
    KIT_EXPORT(kOrdGetSetupEAN8, KitGetSetupEAN8), KIT_EXPORT(kOrdGetSetupIATA25, KitGetSetupIATA25),
    KIT_EXPORT(kOrdGetSetupInt25, KitGetSetupInt25), KIT_EXPORT(kOrdGetSetupISBT, KitGetSetupISBT),
    KIT_EXPORT(kOrdGetSetupJapost, KitGetSetupJapost), KIT_EXPORT(kOrdGetSetupMaxicode, KitGetSetupMaxicode),
    KIT_EXPORT(kOrdGetSetupMesa, KitGetSetupMesa), KIT_EXPORT(kOrdGetSetupMicroPDF, KitGetSetupMicroPDF),
    KIT_EXPORT(kOrdGetSetupMSI, KitGetSetupMSI), KIT_EXPORT(kOrdGetSetupOCR, KitGetSetupOCR),
    KIT_EXPORT(kOrdGetSetupPDF417, KitGetSetupPDF417), KIT_EXPORT(kOrdGetSetupPlanet, KitGetSetupPlanet),
    KIT_EXPORT(kOrdGetSetupPostnet, KitGetSetupPostnet), KIT_EXPORT(kOrdGetSetupQR, KitGetSetupQR),
    KIT_EXPORT(kOrdGetSetupRSS, KitGetSetupRSS), KIT_EXPORT(kOrdGetSetupUPCA, KitGetSetupUPCA),
    KIT_EXPORT(kOrdGetSetupUPCE, KitGetSetupUPCE), KIT_EXPORT(kOrdSetupAztec, KitSetupAztec),
    KIT_EXPORT(kOrdSetupCodabar, KitSetupCodabar), KIT_EXPORT(kOrdSetupCodablock, KitSetupCodablock),
    KIT_EXPORT(kOrdSetupCode11, KitSetupCode11), KIT_EXPORT(kOrdSetupCode128, KitSetupCode128),
    KIT_EXPORT(kOrdSetupCode39, KitSetupCode39), KIT_EXPORT(kOrdSetupCode49, KitSetupCode49),
    KIT_EXPORT(kOrdSetupCode93, KitSetupCode93), KIT_EXPORT(kOrdSetupComposite, KitSetupComposite),
    KIT_EXPORT(kOrdSetupCompositeEx, KitSetupCompositeEx), KIT_EXPORT(kOrdSetupDataMatrix, KitSetupDataMatrix),
    KIT_EXPORT(kOrdSetupEAN13, KitSetupEAN13), KIT_EXPORT(kOrdSetupEAN8, KitSetupEAN8),
    KIT_EXPORT(kOrdSetupIATA25, KitSetupIATA25), KIT_EXPORT(kOrdSetupInt25, KitSetupInt25),
    KIT_EXPORT(kOrdSetupMaxicode, KitSetupMaxicode), KIT_EXPORT(kOrdSetupMesa, KitSetupMesa),
    KIT_EXPORT(kOrdSetupMicroPDF, KitSetupMicroPDF), KIT_EXPORT(kOrdSetupMSI, KitSetupMSI),
    KIT_EXPORT(kOrdSetupOCR, KitSetupOCR), KIT_EXPORT(kOrdSetupPDF417, KitSetupPDF417),
    KIT_EXPORT(kOrdSetupPlanet, KitSetupPlanet), KIT_EXPORT(kOrdSetupPostnet, KitSetupPostnet),
    KIT_EXPORT(kOrdSetupQR, KitSetupQR), KIT_EXPORT(kOrdSetupRSS, KitSetupRSS),
    KIT_EXPORT(kOrdSetupUPCA, KitSetupUPCA), KIT_EXPORT(kOrdSetupUPCE, KitSetupUPCE),
    KIT_EXPORT(kOrdSetDecodeAttemptLimit, KitSetDecodeAttemptLimit),
    KIT_EXPORT(kOrdGetDecodeAttemptLimit, KitGetDecodeAttemptLimit),
    KIT_EXPORT(kOrdSetSearchTimeLimit, KitSetSearchTimeLimit),
    KIT_EXPORT(kOrdGetSearchTimeLimit, KitGetSearchTimeLimit), KIT_EXPORT(kOrdWaitForDecode, KitWaitForDecode),
    KIT_EXPORT(kOrdWaitForMultipleDecodes, KitWaitForMultipleDecodes))
CE_MODULE_ENTRY(KitEntry)
