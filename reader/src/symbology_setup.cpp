// Symbology selection and setup: each function is one decoder kit operation,
// its result unchanged (the kit checks ranges and answers 15). Code 39's
// append is the one exception: it is never sent and always reads 0.
#include "decoder_kit.h"
#include "kxdecodece.h"

using namespace kx;

// The mask is an array of KX_MASK_ELEMENTS ints indexed by symbology number, where 1 marks a
// symbology to switch on. SetSymbologySetup marks a single one.
int KXEnableSymbology(const int* mask) { return Kit().EnableSymbology(mask); }
// A 1 marks a symbology to switch off. The mask is a selection, not a list of wanted states, so a
// mask meant for enabling has the opposite effect here.
int KXDisableSymbology(const int* mask) { return Kit().DisableSymbology(mask); }
int KXDefaultSymbology(const int* mask) { return Kit().DefaultSymbology(mask); }
int KXEnableSymbologyAll(void) { return Kit().EnableSymbologyAll(); }
int KXDisableSymbologyAll(void) { return Kit().DisableSymbologyAll(); }
// Fills one enable value per symbology number, so the array needs KX_MASK_ELEMENTS places.
// EnableFromAll uses it for Mesa, OCR and TLCode39, whose enable state is read no other way in the
// dispatcher.
int KXGetSetupAll(uint32_t flag, int* enable) { return Kit().GetSetupAll(flag, enable); }

// Getters.
int KXGetSetupAztec(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  // The basic form of a getter: flag selects current (1) or default (0) values, and the results
  // come back through the pointers, enable as 32 bits and the lengths as 16.
  return Kit().GetSetupAztec(flag, enable, min, max);
}
// Returns no enable state and no lengths. The six values go to Option[0] to Option[5] in this
// order, which is also the setter's order.
int KXGetSetupMesa(uint32_t flag, uint32_t* upcaMesa, uint32_t* ean13Mesa, uint32_t* code39Mesa, uint32_t* code128Mesa,
                   uint32_t* int2of5Mesa, uint32_t* code93Mesa) {
  return Kit().GetSetupMesa(flag, upcaMesa, ean13Mesa, code39Mesa, code128Mesa, int2of5Mesa, code93Mesa);
}
// The three options follow the lengths here but precede them in KXSetupCodabar, so the argument
// lists cannot be copied from one to the other.
int KXGetSetupCodabar(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max, uint32_t* outputStartStopCode,
                      uint32_t* readOnCheckChar, uint32_t* outputCheckChar) {
  return Kit().GetSetupCodabar(flag, enable, min, max, outputStartStopCode, readOnCheckChar, outputCheckChar);
}
int KXGetSetupCode11(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max, uint32_t* readOn2CheckDigit) {
  return Kit().GetSetupCode11(flag, enable, min, max, readOn2CheckDigit);
}
int KXGetSetupCode128(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupCode128(flag, enable, min, max);
}
// Full ASCII and append stand before the check character options here and after them in
// KXSetupCode39. GetSymbologySetup keeps four of the five options and drops append.
int KXGetSetupCode39(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max, uint32_t* outputStartStopCode,
                     uint32_t* fullAscii, uint32_t* append, uint32_t* readOnCheckChar, uint32_t* outputCheckChar) {
  const int result =
      Kit().GetSetupCode39(flag, enable, min, max, outputStartStopCode, fullAscii, append, readOnCheckChar,
                           outputCheckChar);
  // Runs after a failed call too and replaces whatever the kit stored, which keeps reads in step
  // with the setter's fixed 0. The null test covers only this write; the kit has already been
  // given the pointer as it came.
  if (append) *append = 0;
  return result;
}
int KXGetSetupCode49(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupCode49(flag, enable, min, max);
}
int KXGetSetupCode93(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupCode93(flag, enable, min, max);
}
// Has no place for the UPC/EAN composite option; the settings file therefore goes through the Ex
// form, which has one.
int KXGetSetupComposite(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupComposite(flag, enable, min, max);
}
int KXGetSetupCompositeEx(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max,
                          uint32_t* upcEanComposite) {
  return Kit().GetSetupCompositeEx(flag, enable, min, max, upcEanComposite);
}
int KXGetSetupDataMatrix(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupDataMatrix(flag, enable, min, max);
}
// The add-on options run request, separate, two-digit, five-digit. KXSetupEAN8 wants the two-digit
// and five-digit ones first, and as they are all uint32_t the compiler will not notice a mix-up.
int KXGetSetupEAN8(uint32_t flag, uint32_t* enable, uint32_t* outputCheckChar, uint32_t* requestAddon,
                   uint32_t* separateAddon, uint32_t* append2DigitAddon, uint32_t* append5DigitAddon) {
  return Kit().GetSetupEAN8(flag, enable, outputCheckChar, requestAddon, separateAddon, append2DigitAddon,
                            append5DigitAddon);
}
// Same option order as EAN-8, which lets the dispatcher use the same Option places for both.
int KXGetSetupEAN13(uint32_t flag, uint32_t* enable, uint32_t* outputCheckChar, uint32_t* requestAddon,
                    uint32_t* separateAddon, uint32_t* append2DigitAddon, uint32_t* append5DigitAddon) {
  return Kit().GetSetupEAN13(flag, enable, outputCheckChar, requestAddon, separateAddon, append2DigitAddon,
                             append5DigitAddon);
}
// Reading on the check digit and outputting it are separate options, kept in Option[0] and
// Option[1] in that order.
int KXGetSetupInt25(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max, uint32_t* readOnCheckDigit,
                    uint32_t* outputCheckDigit) {
  return Kit().GetSetupInt25(flag, enable, min, max, readOnCheckDigit, outputCheckDigit);
}
int KXGetSetupMaxicode(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max, uint32_t* onlyCarrierMessage) {
  return Kit().GetSetupMaxicode(flag, enable, min, max, onlyCarrierMessage);
}
int KXGetSetupMicroPDF(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupMicroPDF(flag, enable, min, max);
}
int KXGetSetupPDF417(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupPDF417(flag, enable, min, max);
}
// There are no lengths, so a record read through this getter keeps Min and Max at 0 and its one
// option in Option[0].
int KXGetSetupPostnet(uint32_t flag, uint32_t* enable, uint32_t* outputCheckDigit) {
  return Kit().GetSetupPostnet(flag, enable, outputCheckDigit);
}
int KXGetSetupQR(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupQR(flag, enable, min, max);
}
int KXGetSetupRSS(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupRSS(flag, enable, min, max);
}
// The system number comes last here but second in KXSetupUPCA; it travels between them in
// Option[5].
int KXGetSetupUPCA(uint32_t flag, uint32_t* enable, uint32_t* outputCheckDigit, uint32_t* requestAddon,
                   uint32_t* separateAddon, uint32_t* append2DigitAddon, uint32_t* append5DigitAddon,
                   uint32_t* outputSystemNumber) {
  return Kit().GetSetupUPCA(flag, enable, outputCheckDigit, requestAddon, separateAddon, append2DigitAddon,
                            append5DigitAddon, outputSystemNumber);
}
// One call reports two enable states and a single set of options. A caller interested in one
// variant still supplies a pointer for the other, as GetSymbologySetup does with its scratch
// variable.
int KXGetSetupUPCE(uint32_t flag, uint32_t* enableE0, uint32_t* enableE1, uint32_t* outputCheckDigit,
                   uint32_t* requestAddon, uint32_t* expandVersionE, uint32_t* separateAddon,
                   uint32_t* append2DigitAddon, uint32_t* append5DigitAddon, uint32_t* outputSystemNumber) {
  return Kit().GetSetupUPCE(flag, enableE0, enableE1, outputCheckDigit, requestAddon, expandVersionE, separateAddon,
                            append2DigitAddon, append5DigitAddon, outputSystemNumber);
}
// The enable state is all that is read for this symbology, and the dispatcher has no setter for
// it: the masks do all the writing. The British, Canadian, Australian, Japanese and Dutch posts
// work the same way.
int KXGetSetupISBT(uint32_t flag, uint32_t* enable) { return Kit().GetSetupISBT(flag, enable); }
int KXGetSetupBPO(uint32_t flag, uint32_t* enable) { return Kit().GetSetupBPO(flag, enable); }
int KXGetSetupCanPost(uint32_t flag, uint32_t* enable) { return Kit().GetSetupCanPost(flag, enable); }
int KXGetSetupAusPost(uint32_t flag, uint32_t* enable) { return Kit().GetSetupAusPost(flag, enable); }
int KXGetSetupIATA25(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupIATA25(flag, enable, min, max);
}
int KXGetSetupCodablock(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max) {
  return Kit().GetSetupCodablock(flag, enable, min, max);
}
int KXGetSetupJapost(uint32_t flag, uint32_t* enable) { return Kit().GetSetupJapost(flag, enable); }
int KXGetSetupPlanet(uint32_t flag, uint32_t* enable, uint32_t* outputCheckDigit) {
  return Kit().GetSetupPlanet(flag, enable, outputCheckDigit);
}
int KXGetSetupDutchPost(uint32_t flag, uint32_t* enable) { return Kit().GetSetupDutchPost(flag, enable); }
// The option follows the lengths both here and in KXSetupMSI.
int KXGetSetupMSI(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max, uint32_t* outputCheckChar) {
  return Kit().GetSetupMSI(flag, enable, min, max, outputCheckChar);
}

// Setters.
int KXSetupAztec(uint16_t min, uint16_t max) { return Kit().SetupAztec(min, max); }
// Like the other setters it takes no enable argument; switching on or off goes through the mask
// functions, which is why SetSymbologySetup makes two calls.
int KXSetupMesa(uint32_t upcaMesa, uint32_t ean13Mesa, uint32_t code39Mesa, uint32_t code128Mesa,
                uint32_t int2of5Mesa, uint32_t code93Mesa) {
  return Kit().SetupMesa(upcaMesa, ean13Mesa, code39Mesa, code128Mesa, int2of5Mesa, code93Mesa);
}
// Options are 32 bits and lengths 16, but integers convert silently, so swapping an option with a
// length still compiles.
int KXSetupCodabar(uint32_t outputStartStopCode, uint32_t readOnCheckChar, uint32_t outputCheckChar, uint16_t min,
                   uint16_t max) {
  return Kit().SetupCodabar(outputStartStopCode, readOnCheckChar, outputCheckChar, min, max);
}
// The option comes before the lengths, whereas the getter returns it after them.
int KXSetupCode11(uint32_t readOn2CheckDigit, uint16_t min, uint16_t max) {
  return Kit().SetupCode11(readOn2CheckDigit, min, max);
}
int KXSetupCode128(uint16_t min, uint16_t max) { return Kit().SetupCode128(min, max); }
// The append argument keeps its place in the list but has no name, because its value is not used:
// passing 1 has the same effect as passing 0.
int KXSetupCode39(uint32_t outputStartStopCode, uint32_t readOnCheckChar, uint32_t outputCheckChar, uint32_t fullAscii,
                  uint32_t /*append*/, uint16_t min, uint16_t max) {
  return Kit().SetupCode39(outputStartStopCode, readOnCheckChar, outputCheckChar, fullAscii, 0, min, max);
}
int KXSetupCode49(uint16_t min, uint16_t max) { return Kit().SetupCode49(min, max); }
int KXSetupCode93(uint16_t min, uint16_t max) { return Kit().SetupCode93(min, max); }
int KXSetupComposite(uint16_t min, uint16_t max) { return Kit().SetupComposite(min, max); }
// Here the option comes after the lengths, unlike in the Code 11 and Maxicode setters.
int KXSetupCompositeEx(uint16_t min, uint16_t max, uint32_t upcEanComposite) {
  return Kit().SetupCompositeEx(min, max, upcEanComposite);
}
int KXSetupDataMatrix(uint16_t min, uint16_t max) { return Kit().SetupDataMatrix(min, max); }
// Option places {1, 0, 1, 1, 0} arrive as 1, 1, 0, 0, 1: output check character, two-digit,
// five-digit, request, separate.
int KXSetupEAN8(uint32_t outputCheckChar, uint32_t append2DigitAddon, uint32_t append5DigitAddon,
                uint32_t requestAddon, uint32_t separateAddon) {
  return Kit().SetupEAN8(outputCheckChar, append2DigitAddon, append5DigitAddon, requestAddon, separateAddon);
}
// Takes its arguments in the EAN-8 setter's order, so a change to one mapping in CallSetter
// usually belongs in the other as well.
int KXSetupEAN13(uint32_t outputCheckChar, uint32_t append2DigitAddon, uint32_t append5DigitAddon,
                 uint32_t requestAddon, uint32_t separateAddon) {
  return Kit().SetupEAN13(outputCheckChar, append2DigitAddon, append5DigitAddon, requestAddon, separateAddon);
}
// The two options keep the getter's order between themselves but move ahead of the lengths.
int KXSetupInt25(uint32_t readOnCheckDigit, uint32_t outputCheckDigit, uint16_t min, uint16_t max) {
  return Kit().SetupInt25(readOnCheckDigit, outputCheckDigit, min, max);
}
int KXSetupMaxicode(uint32_t onlyCarrierMessage, uint16_t min, uint16_t max) {
  return Kit().SetupMaxicode(onlyCarrierMessage, min, max);
}
int KXSetupMicroPDF(uint16_t min, uint16_t max) { return Kit().SetupMicroPDF(min, max); }
int KXSetupPDF417(uint16_t min, uint16_t max) { return Kit().SetupPDF417(min, max); }
int KXSetupPostnet(uint32_t outputCheckDigit) { return Kit().SetupPostnet(outputCheckDigit); }
int KXSetupQR(uint16_t min, uint16_t max) { return Kit().SetupQR(min, max); }
int KXSetupRSS(uint16_t min, uint16_t max) { return Kit().SetupRSS(min, max); }
// Option places {1, 0, 0, 1, 0, 1} arrive as 1, 1, 1, 0, 0, 0: check digit, system number and
// two-digit add-on on, the rest off.
int KXSetupUPCA(uint32_t outputCheckDigit, uint32_t outputSystemNumber, uint32_t append2DigitAddon,
                uint32_t append5DigitAddon, uint32_t requestAddon, uint32_t separateAddon) {
  return Kit().SetupUPCA(outputCheckDigit, outputSystemNumber, append2DigitAddon, append5DigitAddon, requestAddon,
                         separateAddon);
}
// The options apply to E0 and E1 together, as no argument tells them apart. Expand version E
// stands third here and in the record's Option[2], while the system number moves from Option[6] to
// second place.
int KXSetupUPCE(uint32_t outputCheckDigit, uint32_t outputSystemNumber, uint32_t expandVersionE,
                uint32_t append2DigitAddon, uint32_t append5DigitAddon, uint32_t requestAddon, uint32_t separateAddon) {
  return Kit().SetupUPCE(outputCheckDigit, outputSystemNumber, expandVersionE, append2DigitAddon, append5DigitAddon,
                         requestAddon, separateAddon);
}
int KXSetupIATA25(uint16_t min, uint16_t max) { return Kit().SetupIATA25(min, max); }
int KXSetupCodablock(uint16_t min, uint16_t max) { return Kit().SetupCodablock(min, max); }
// Output of the check digit is the only setting besides the enable state, as with Postnet.
int KXSetupPlanet(uint32_t outputCheckDigit) { return Kit().SetupPlanet(outputCheckDigit); }
// The lengths come first, so the argument order of the Code 11 setter does not carry over.
int KXSetupMSI(uint16_t min, uint16_t max, uint32_t outputCheckChar) { return Kit().SetupMSI(min, max, outputCheckChar); }
