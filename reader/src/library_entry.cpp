// The library's entry point and its export table: every KX function under its
// own name (the reader programs import them by name), numbered in the order of
// kxdecodece.h.
#include "ce/module.h"
#include "decoder_kit.h"
#include "kxdecodece.h"
#include "reader_state.h"

namespace {

// Acts only when a process loads or unloads the library; for any other reason, such as a thread
// starting, it does nothing and still reports success.
ce::BOOL ReaderLibraryEntry(ce::DWORD reason) {
  if (reason == ce::DLL_PROCESS_ATTACH) {
    // Binding happens at load, before a program can call an exported function. The outcome is not
    // looked at here, so loading goes on either way.
    kx::BindDecoderKit();  // a missing kit is not fatal: its operations answer 11
  } else if (reason == ce::DLL_PROCESS_DETACH) {
    // A process that connected and goes without disconnecting lets the engine go.
    if (kx::State().connection_mutex) KXDisconnect();
    // The kit is released last, since KXDisconnect above must run while the kit is still bound.
    // Swapping the two would make the disconnect work against a kit already let go.
    kx::ReleaseDecoderKit();
  }
  // Nonzero means success. On attach, a zero here would make the system refuse to load the
  // library, and programs importing from it would not start.
  return 1;
}

}  // namespace

// The name text is made from the function's own identifier, so the two cannot drift apart:
// KX_EXPORT(1, KXConnect) becomes the name "KXConnect", the number 1 and the function's address.
// The cast to void* drops the signature, so nothing checks that an importing program declares the
// same parameters as kxdecodece.h.
#define KX_EXPORT(ordinal, fn) {#fn, ordinal, reinterpret_cast<void*>(&fn)}

// The numbers run from 1 to 109 without gaps or repeats. A program that imports by number would
// get a different function if an entry were renumbered, so a new one fits best at the end, as 110.
// Each entry takes a function's address, so a name that is not declared stops the compile and one
// without a body stops the link. The last entry has no comma after it.
CE_MODULE_EXPORTS(
    KX_EXPORT(1, KXConnect),
    KX_EXPORT(2, KXDisconnect),
    KX_EXPORT(3, KXGetIndicator),
    KX_EXPORT(4, KXSetIndicator),
    KX_EXPORT(5, KXGetAPIRevision),
    KX_EXPORT(6, KXGetErrorMessage),
    KX_EXPORT(7, KXEnableSymbology),
    KX_EXPORT(8, KXDisableSymbology),
    KX_EXPORT(9, KXDefaultSymbology),
    KX_EXPORT(10, KXEnableSymbologyAll),
    KX_EXPORT(11, KXDisableSymbologyAll),
    KX_EXPORT(12, KXGetSetupAll),
    KX_EXPORT(13, KXGetSetupAztec),
    KX_EXPORT(14, KXGetSetupMesa),
    KX_EXPORT(15, KXGetSetupCodabar),
    KX_EXPORT(16, KXGetSetupCode11),
    KX_EXPORT(17, KXGetSetupCode128),
    KX_EXPORT(18, KXGetSetupCode39),
    KX_EXPORT(19, KXGetSetupCode49),
    KX_EXPORT(20, KXGetSetupCode93),
    KX_EXPORT(21, KXGetSetupComposite),
    KX_EXPORT(22, KXGetSetupCompositeEx),
    KX_EXPORT(23, KXGetSetupDataMatrix),
    KX_EXPORT(24, KXGetSetupEAN8),
    KX_EXPORT(25, KXGetSetupEAN13),
    KX_EXPORT(26, KXGetSetupInt25),
    KX_EXPORT(27, KXGetSetupMaxicode),
    KX_EXPORT(28, KXGetSetupMicroPDF),
    KX_EXPORT(29, KXGetSetupPDF417),
    KX_EXPORT(30, KXGetSetupPostnet),
    KX_EXPORT(31, KXGetSetupQR),
    KX_EXPORT(32, KXGetSetupRSS),
    KX_EXPORT(33, KXGetSetupUPCA),
    KX_EXPORT(34, KXGetSetupUPCE),
    KX_EXPORT(35, KXGetSetupISBT),
    KX_EXPORT(36, KXGetSetupBPO),
    KX_EXPORT(37, KXGetSetupCanPost),
    KX_EXPORT(38, KXGetSetupAusPost),
    KX_EXPORT(39, KXGetSetupIATA25),
    KX_EXPORT(40, KXGetSetupCodablock),
    KX_EXPORT(41, KXGetSetupJapost),
    KX_EXPORT(42, KXGetSetupPlanet),
    KX_EXPORT(43, KXGetSetupDutchPost),
    KX_EXPORT(44, KXGetSetupMSI),
    KX_EXPORT(45, KXSetupAztec),
    KX_EXPORT(46, KXSetupMesa),
    KX_EXPORT(47, KXSetupCodabar),
    KX_EXPORT(48, KXSetupCode11),
    KX_EXPORT(49, KXSetupCode128),
    KX_EXPORT(50, KXSetupCode39),
    KX_EXPORT(51, KXSetupCode49),
    KX_EXPORT(52, KXSetupCode93),
    KX_EXPORT(53, KXSetupComposite),
    KX_EXPORT(54, KXSetupCompositeEx),
    KX_EXPORT(55, KXSetupDataMatrix),
    KX_EXPORT(56, KXSetupEAN8),
    KX_EXPORT(57, KXSetupEAN13),
    KX_EXPORT(58, KXSetupInt25),
    KX_EXPORT(59, KXSetupMaxicode),
    KX_EXPORT(60, KXSetupMicroPDF),
    KX_EXPORT(61, KXSetupPDF417),
    KX_EXPORT(62, KXSetupPostnet),
    KX_EXPORT(63, KXSetupQR),
    KX_EXPORT(64, KXSetupRSS),
    KX_EXPORT(65, KXSetupUPCA),
    KX_EXPORT(66, KXSetupUPCE),
    KX_EXPORT(67, KXSetupIATA25),
    KX_EXPORT(68, KXSetupCodablock),
    KX_EXPORT(69, KXSetupPlanet),
    KX_EXPORT(70, KXSetupMSI),
    KX_EXPORT(71, KXGetSetupOCR),
    KX_EXPORT(72, KXSetupOCR),
    KX_EXPORT(73, KXGetDecodeMode),
    KX_EXPORT(74, KXSetDecodeMode),
    KX_EXPORT(75, KXWaitForDecode),
    KX_EXPORT(76, KXWaitForDecodeRaw),
    KX_EXPORT(77, KXGetMaxMessageChars),
    KX_EXPORT(78, KXGetDecodeTime),
    KX_EXPORT(79, KXGetLEDIntensity),
    KX_EXPORT(80, KXSetLEDIntensity),
    KX_EXPORT(81, KXGetExposureSettings),
    KX_EXPORT(82, KXSetExposureSettings),
    KX_EXPORT(83, KXSetExposureMode),
    KX_EXPORT(84, KXSetScanMode),
    KX_EXPORT(85, KXGetScanMode),
    KX_EXPORT(86, KXGetPrintWeight),
    KX_EXPORT(87, KXSetPrintWeight),
    KX_EXPORT(88, KXGetDecodeCenteringWindow),
    KX_EXPORT(89, KXSetDecodeCenteringWindow),
    KX_EXPORT(90, KXGetDecodeAttemptLimit),
    KX_EXPORT(91, KXSetDecodeAttemptLimit),
    KX_EXPORT(92, KXGetSearchTimeLimit),
    KX_EXPORT(93, KXSetSearchTimeLimit),
    KX_EXPORT(94, KXAimerOn),
    KX_EXPORT(95, KXLightsOn),
    KX_EXPORT(96, KXGetImagerInfo),
    KX_EXPORT(97, KXGetSetupImager),
    KX_EXPORT(98, KXAcquireImage),
    KX_EXPORT(99, KXGetImage),
    KX_EXPORT(100, KXGetImageData),
    KX_EXPORT(101, KXGetLastImageSize),
    KX_EXPORT(102, KXImageStreamInit),
    KX_EXPORT(103, KXImageStreamStart),
    KX_EXPORT(104, KXImageStreamRead),
    KX_EXPORT(105, KXImageStreamStop),
    KX_EXPORT(106, KXStartIntellImgXfer),
    KX_EXPORT(107, KXMakeImageFile),
    KX_EXPORT(108, KXSaveConfigFile),
    KX_EXPORT(109, KXLoadConfigFile)
)
CE_MODULE_ENTRY(ReaderLibraryEntry)
