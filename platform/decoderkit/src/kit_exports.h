// The kit's operations, as the export table publishes them by ordinal
// (see ce/decoder_kit.h for the ordinals and what each takes).
#pragma once
#include "ce/decoder_kit.h"

namespace ce::decoderkit {

extern "C" {

// Frame, connection, text.
int KitGetErrorMessage(char16_t* text, int code);
// Has to succeed before KitGetImagerInfo, KitGetSetupImager and the stream operations; until then
// they answer kResultNotConnected to otherwise valid arguments.
int KitConnect();
int KitDisconnect();
// No buffer size is passed, so `text` must have room for the whole revision text.
int KitGetAPIRevision(char16_t* text);

// Engine switches and images.
int KitAimerOn(u32 on);
int KitLightsOn(u32 on);
int KitAcquireImage(u32 illumination);
// `right` and `bottom` are exclusive, so the whole frame is 0, 0, kFrameWidth, kFrameHeight.
// `bits` must be 8, and r1 to r5 are ignored.
int KitGetImage(u8* buffer, u32* size, u32 left, u32 top, u16 right, u16 bottom, u16 subsample, u16 bits,
                u32 illumination, u16 r1, u16 r2, u16 r3, u32 r4, u32 r5);
// Hands out the image made by the last successful KitStartIntellImgXfer, not the one from
// KitGetImage or KitAcquireImage.
int KitGetImageData(u32 buffer_bytes, u8* buffer, u32* size);
int KitGetImagerInfo(u16* width, u16* height, u16* bits);
int KitGetLastImageSize(u16* width, u16* height, u32* bytes);
// The stream calls go in order: Init, Start, any number of Reads, Stop. Start and Read answer
// kResultNotSupported when the step before them is missing. A null `region` means the whole frame.
int KitImageStreamInit(u32 subsample, const KitImageRegion* region, u32 flags);
int KitImageStreamStart();
int KitImageStreamRead(u8* buffer, u32* size);
int KitImageStreamStop();
int KitStartIntellImgXfer(const KitIntellImageParams* params);
// Fills, in this order: frame width, frame height, bits per pixel, frame rate, exposure mode and
// print weight. A `flag` of 1 asks for the current settings, 0 for the defaults; larger values are
// refused.
int KitGetSetupImager(u32 flag, u32 values[6]);

// Imager and decode options.
int KitSetExposureMode(u32 mode);
int KitSetExposureSettings(const KitExposureSettings* settings);
int KitGetExposureSettings(KitExposureSettings* settings);
int KitGetDecodeCenteringWindow(u32 flag, u32* enable, KitCenteringWindow* window);
int KitSetDecodeCenteringWindow(u32 enable, const KitCenteringWindow* window);
int KitGetPrintWeight(u32 flag, u16* weight);
// Takes a flag ahead of the value, unlike KitSetExposureMode, which takes the value alone.
int KitSetPrintWeight(u32 flag, u16 weight);
int KitSetDecodeAttemptLimit(u32 flag, u16 limit);
int KitGetDecodeAttemptLimit(u32 flag, u16* limit);
int KitSetSearchTimeLimit(u32 flag, u16 limit);
int KitGetSearchTimeLimit(u32 flag, u16* limit);

// Symbology enables.
int KitDefaultSymbology(const int* mask);
int KitDisableSymbology(const int* mask);
int KitEnableSymbology(const int* mask);
int KitEnableSymbologyAll();
int KitDisableSymbologyAll();
int KitGetSetupAll(u32 flag, int* enable);

// Symbology getters.
int KitGetSetupAusPost(u32 flag, u32* enable);
int KitGetSetupAztec(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupBPO(u32 flag, u32* enable);
int KitGetSetupCanPost(u32 flag, u32* enable);
// The length limits come before the three switches here, but after them in KitSetupCodabar.
int KitGetSetupCodabar(u32 flag, u32* enable, u16* min, u16* max, u32* start_stop, u32* read_check,
                       u32* output_check);
int KitGetSetupCodablock(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupCode11(u32 flag, u32* enable, u16* min, u16* max, u32* two_checks);
int KitGetSetupCode128(u32 flag, u32* enable, u16* min, u16* max);
// The switches come in another order than in KitSetupCode39: here full_ascii and append precede
// the two check switches, there they follow them. All are u32, so the compiler does not notice a
// mix-up.
int KitGetSetupCode39(u32 flag, u32* enable, u16* min, u16* max, u32* start_stop, u32* full_ascii, u32* append,
                      u32* read_check, u32* output_check);
int KitGetSetupCode49(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupCode93(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupComposite(u32 flag, u32* enable, u16* min, u16* max);
// A separate name because functions with C linkage cannot be overloaded; it adds upc_ean to what
// KitGetSetupComposite reports.
int KitGetSetupCompositeEx(u32 flag, u32* enable, u16* min, u16* max, u32* upc_ean);
int KitGetSetupDataMatrix(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupDutchPost(u32 flag, u32* enable);
// Reports the add-on switches before append2 and append5; KitSetupEAN13 takes them the other way
// round. The EAN8 pair differs in the same way.
int KitGetSetupEAN13(u32 flag, u32* enable, u32* output_check, u32* request_addon, u32* separate_addon,
                     u32* append2, u32* append5);
int KitGetSetupEAN8(u32 flag, u32* enable, u32* output_check, u32* request_addon, u32* separate_addon,
                    u32* append2, u32* append5);
int KitGetSetupIATA25(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupInt25(u32 flag, u32* enable, u16* min, u16* max, u32* read_check, u32* output_check);
int KitGetSetupISBT(u32 flag, u32* enable);
int KitGetSetupJapost(u32 flag, u32* enable);
int KitGetSetupMaxicode(u32 flag, u32* enable, u16* min, u16* max, u32* carrier_only);
// Has no overall enable, just one switch for each carrier symbology.
int KitGetSetupMesa(u32 flag, u32* upca, u32* ean13, u32* code39, u32* code128, u32* int25, u32* code93);
int KitGetSetupMicroPDF(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupMSI(u32 flag, u32* enable, u16* min, u16* max, u32* output_check);
// The four text outputs come without sizes, so the caller must provide room for the longest text
// each can hold.
int KitGetSetupOCR(u32 flag, u32* font, char16_t* tmpl, char16_t* group_g, char16_t* group_h, char16_t* check_set,
                   u32* direction);
int KitGetSetupPDF417(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupPlanet(u32 flag, u32* enable, u32* output_check);
int KitGetSetupPostnet(u32 flag, u32* enable, u32* output_check);
int KitGetSetupQR(u32 flag, u32* enable, u16* min, u16* max);
int KitGetSetupRSS(u32 flag, u32* enable, u16* min, u16* max);
// system_number is last here but second in KitSetupUPCA.
int KitGetSetupUPCA(u32 flag, u32* enable, u32* output_check, u32* request_addon, u32* separate_addon,
                    u32* append2, u32* append5, u32* system_number);
// Two enables, one each for E0 and E1, where the other UPC and EAN getters have one.
int KitGetSetupUPCE(u32 flag, u32* enable_e0, u32* enable_e1, u32* output_check, u32* request_addon, u32* expand,
                    u32* separate_addon, u32* append2, u32* append5, u32* system_number);

// Symbology setters.
int KitSetupAztec(u16 min, u16 max);
int KitSetupCodabar(u32 start_stop, u32 read_check, u32 output_check, u16 min, u16 max);
int KitSetupCodablock(u16 min, u16 max);
int KitSetupCode11(u32 two_checks, u16 min, u16 max);
int KitSetupCode128(u16 min, u16 max);
int KitSetupCode39(u32 start_stop, u32 read_check, u32 output_check, u32 full_ascii, u32 append, u16 min,
                   u16 max);
int KitSetupCode49(u16 min, u16 max);
int KitSetupCode93(u16 min, u16 max);
int KitSetupComposite(u16 min, u16 max);
int KitSetupCompositeEx(u16 min, u16 max, u32 upc_ean);
int KitSetupDataMatrix(u16 min, u16 max);
int KitSetupEAN13(u32 output_check, u32 append2, u32 append5, u32 request_addon, u32 separate_addon);
int KitSetupEAN8(u32 output_check, u32 append2, u32 append5, u32 request_addon, u32 separate_addon);
int KitSetupIATA25(u16 min, u16 max);
int KitSetupInt25(u32 read_check, u32 output_check, u16 min, u16 max);
int KitSetupMaxicode(u32 carrier_only, u16 min, u16 max);
int KitSetupMesa(u32 upca, u32 ean13, u32 code39, u32 code128, u32 int25, u32 code93);
int KitSetupMicroPDF(u16 min, u16 max);
// The limits come first here, unlike in KitSetupCodabar, KitSetupCode11 or KitSetupInt25, where
// the switches lead. A u16 passed in place of a u32 converts silently, so check the order at each
// call.
int KitSetupMSI(u16 min, u16 max, u32 output_check);
int KitSetupOCR(u32 font, const char16_t* tmpl, const char16_t* group_g, const char16_t* group_h,
                const char16_t* check_set, u32 direction);
int KitSetupPDF417(u16 min, u16 max);
int KitSetupPlanet(u32 output_check);
int KitSetupPostnet(u32 output_check);
int KitSetupQR(u16 min, u16 max);
int KitSetupRSS(u16 min, u16 max);
int KitSetupUPCA(u32 output_check, u32 system_number, u32 append2, u32 append5, u32 request_addon,
                 u32 separate_addon);
// `expand` sits third here, but between request_addon and separate_addon in KitGetSetupUPCE.
// Copying a getter's argument list into this call would set the wrong switches.
int KitSetupUPCE(u32 output_check, u32 system_number, u32 expand, u32 append2, u32 append5, u32 request_addon,
                 u32 separate_addon);

// Reading.
int KitWaitForDecode(u32 time_limit, u8* buffer, u8* code_letter, u8* aim_letter, u8* modifier, u16* length,
                     KitKeepGoingFn keep_going);
// `per_code` is called once per code found and returns 0 to end the read, which then counts as a
// success.
int KitWaitForMultipleDecodes(u32 time_limit, KitPerCodeFn per_code, KitKeepGoingFn keep_going);
int KitGetDecodeTime(u32* milliseconds);
// A fixed limit, the same whether or not the kit is connected.
int KitGetMaxMessageChars(u16* chars);

}  // extern "C"

}  // namespace ce::decoderkit
