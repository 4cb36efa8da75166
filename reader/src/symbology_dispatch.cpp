/*
 * Maps a symbology number to the calls that read or write its setup, carrying the values in a
 * SymbologySettings record. Getters and setters often list the same options in different orders,
 * so the Option places chosen in GetSymbologySetup must be matched by CallSetter. Reading takes
 * the enable state from the symbology's getter or, where that has none, from the list of all
 * enables. Writing switches the symbology through a mask first and then sends lengths and options;
 * a symbology without a setter is only switched.
 */
#include "symbology_dispatch.h"

#include "kxdecodece.h"
#include "symbology_id.h"

namespace kx {

namespace {

// The enable state of symbology `id` from the kit's list of all enables.
int EnableFromAll(int id, std::uint32_t flag, std::uint32_t* enable) {
  // Starts at 0 so that the value copied out below is defined even if the call fills in nothing.
  // The id indexes this array directly, so callers must have checked its range.
  int all[KX_MASK_ELEMENTS] = {};
  const int result = KXGetSetupAll(flag, all);
  *enable = static_cast<std::uint32_t>(all[id]);
  return result;
}

}  // namespace

// The id is checked before out is touched. After that the record is cleared, so lengths and
// options the symbology lacks read as 0; out must not be null.
int GetSymbologySetup(int id, std::uint32_t flag, SymbologySettings* out) {
  if (id < 0 || id >= SYMBOLOGY_COUNT) return KX_BAD_PARAMETER;
  SymbologySettings& s = *out;
  s = SymbologySettings{};
  std::uint32_t* o = s.Option;
  // Takes values a getter returns but the record does not keep: Code 39's append and the enable
  // state of the other UPC-E variant.
  std::uint32_t scratch = 0;
  switch (id) {
    case SYM_AZTEC: return KXGetSetupAztec(flag, &s.Enable, &s.Min, &s.Max);
    // The Mesa getter supplies only the six options, so the enable state comes from the list.
    case SYM_AZTEC_MESA:
      KXGetSetupMesa(flag, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
      return EnableFromAll(id, flag, &s.Enable);
    case SYM_CODABAR: return KXGetSetupCodabar(flag, &s.Enable, &s.Min, &s.Max, &o[0], &o[1], &o[2]);
    case SYM_CODE11: return KXGetSetupCode11(flag, &s.Enable, &s.Min, &s.Max, &o[0]);
    case SYM_CODE128: return KXGetSetupCode128(flag, &s.Enable, &s.Min, &s.Max);
    // Output Start/Stop Code, Full ASCII, Read On Check Char, Output Check Char; append is not kept.
    case SYM_CODE39: return KXGetSetupCode39(flag, &s.Enable, &s.Min, &s.Max, &o[0], &o[1], &scratch, &o[2], &o[3]);
    case SYM_CODE49: return KXGetSetupCode49(flag, &s.Enable, &s.Min, &s.Max);
    case SYM_CODE93: return KXGetSetupCode93(flag, &s.Enable, &s.Min, &s.Max);
    case SYM_COMPOSITE: return KXGetSetupCompositeEx(flag, &s.Enable, &s.Min, &s.Max, &o[0]);
    case SYM_DATAMATRIX: return KXGetSetupDataMatrix(flag, &s.Enable, &s.Min, &s.Max);
    // Places: 0 output check character, 1 request add-on, 2 separate add-on, 3 and 4 the two-digit
    // and five-digit add-ons. EAN-13 uses the same places.
    case SYM_EAN8: return KXGetSetupEAN8(flag, &s.Enable, &o[0], &o[1], &o[2], &o[3], &o[4]);
    case SYM_EAN13: return KXGetSetupEAN13(flag, &s.Enable, &o[0], &o[1], &o[2], &o[3], &o[4]);
    case SYM_INT25: return KXGetSetupInt25(flag, &s.Enable, &s.Min, &s.Max, &o[0], &o[1]);
    case SYM_MAXICODE: return KXGetSetupMaxicode(flag, &s.Enable, &s.Min, &s.Max, &o[0]);
    case SYM_MICROPDF: return KXGetSetupMicroPDF(flag, &s.Enable, &s.Min, &s.Max);
    // Only the enable state is read here; the font, direction and texts do not fit the record and
    // go through KXGetSetupOCR.
    case SYM_OCR: return EnableFromAll(id, flag, &s.Enable);
    case SYM_PDF417: return KXGetSetupPDF417(flag, &s.Enable, &s.Min, &s.Max);
    case SYM_POSTNET: return KXGetSetupPostnet(flag, &s.Enable, &o[0]);
    case SYM_QR: return KXGetSetupQR(flag, &s.Enable, &s.Min, &s.Max);
    case SYM_RSS: return KXGetSetupRSS(flag, &s.Enable, &s.Min, &s.Max);
    case SYM_UPCA: return KXGetSetupUPCA(flag, &s.Enable, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
    // E0 and E1 share one getter and one set of options. The two cases differ only in which enable
    // state goes to the record and which to scratch.
    case SYM_UPCE0: return KXGetSetupUPCE(flag, &s.Enable, &scratch, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]);
    case SYM_UPCE1: return KXGetSetupUPCE(flag, &scratch, &s.Enable, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]);
    case SYM_ISBT: return KXGetSetupISBT(flag, &s.Enable);
    case SYM_BRITISH_POST: return KXGetSetupBPO(flag, &s.Enable);
    case SYM_CANADIAN_POST: return KXGetSetupCanPost(flag, &s.Enable);
    case SYM_AUSTRALIAN_POST: return KXGetSetupAusPost(flag, &s.Enable);
    case SYM_IATA: return KXGetSetupIATA25(flag, &s.Enable, &s.Min, &s.Max);
    case SYM_CODABLOCK: return KXGetSetupCodablock(flag, &s.Enable, &s.Min, &s.Max);
    case SYM_JAPANESE_POST: return KXGetSetupJapost(flag, &s.Enable);
    case SYM_PLANET: return KXGetSetupPlanet(flag, &s.Enable, &o[0]);
    case SYM_DUTCH_POST: return KXGetSetupDutchPost(flag, &s.Enable);
    case SYM_MSI: return KXGetSetupMSI(flag, &s.Enable, &s.Min, &s.Max, &o[0]);
    case SYM_TLCODE39: return EnableFromAll(id, flag, &s.Enable);
  }
  // Reached by an id that is in range but has no case; the record is then all zeros.
  return KX_BAD_PARAMETER;
}

namespace {

// The setter of symbology `id` with the record's values in the setter's
// argument order; -1 for a symbology without a setter.
int CallSetter(int id, const SymbologySettings& s) {
  const std::uint32_t* o = s.Option;
  switch (id) {
    case SYM_AZTEC: return KXSetupAztec(s.Min, s.Max);
    case SYM_AZTEC_MESA: return KXSetupMesa(o[0], o[1], o[2], o[3], o[4], o[5]);
    // The options come before the lengths here, the reverse of the getter. Other setters, such as
    // those for Composite and MSI, take the lengths first, so each call has to be checked against
    // its own declaration.
    case SYM_CODABAR: return KXSetupCodabar(o[0], o[1], o[2], s.Min, s.Max);
    case SYM_CODE11: return KXSetupCode11(o[0], s.Min, s.Max);
    case SYM_CODE128: return KXSetupCode128(s.Min, s.Max);
    // Reorders the record: Full ASCII is kept in place 1 but is the fourth argument, after the two
    // check character options. The 0 stands in for append, which the record does not hold.
    case SYM_CODE39: return KXSetupCode39(o[0], o[2], o[3], o[1], 0, s.Min, s.Max);
    case SYM_CODE49: return KXSetupCode49(s.Min, s.Max);
    case SYM_CODE93: return KXSetupCode93(s.Min, s.Max);
    case SYM_COMPOSITE: return KXSetupCompositeEx(s.Min, s.Max, o[0]);
    case SYM_DATAMATRIX: return KXSetupDataMatrix(s.Min, s.Max);
    // The add-on lengths in places 3 and 4 move ahead of request and separate in places 1 and 2.
    case SYM_EAN8: return KXSetupEAN8(o[0], o[3], o[4], o[1], o[2]);
    case SYM_EAN13: return KXSetupEAN13(o[0], o[3], o[4], o[1], o[2]);
    case SYM_INT25: return KXSetupInt25(o[0], o[1], s.Min, s.Max);
    case SYM_MAXICODE: return KXSetupMaxicode(o[0], s.Min, s.Max);
    case SYM_MICROPDF: return KXSetupMicroPDF(s.Min, s.Max);
    case SYM_PDF417: return KXSetupPDF417(s.Min, s.Max);
    case SYM_POSTNET: return KXSetupPostnet(o[0]);
    case SYM_QR: return KXSetupQR(s.Min, s.Max);
    case SYM_RSS: return KXSetupRSS(s.Min, s.Max);
    // The system number, read last into place 5, is the second argument here.
    case SYM_UPCA: return KXSetupUPCA(o[0], o[5], o[3], o[4], o[1], o[2]);
    // The setter has no E0 or E1 argument, so writing either variant sets the options of both, and
    // the one written last decides them.
    case SYM_UPCE0:
    case SYM_UPCE1: return KXSetupUPCE(o[0], o[6], o[2], o[4], o[5], o[1], o[3]);
    case SYM_IATA: return KXSetupIATA25(s.Min, s.Max);
    case SYM_CODABLOCK: return KXSetupCodablock(s.Min, s.Max);
    case SYM_PLANET: return KXSetupPlanet(o[0]);
    case SYM_MSI: return KXSetupMSI(s.Min, s.Max, o[0]);
    default: return -1;  // OCR, ISBT, the posts without options, TLCode39
  }
}

}  // namespace

// The switch comes first, and if it fails no lengths or options are sent. The setter is also
// called for a symbology being disabled, so its setup is stored all the same.
int SetSymbologySetup(int id, const SymbologySettings* in) {
  if (id < 0 || id >= SYMBOLOGY_COUNT) return KX_BAD_PARAMETER;
  int mask[KX_MASK_ELEMENTS] = {};
  // A single 1 names the symbology to switch: for id 5 only mask[5] is set, and the same mask
  // serves for enabling and disabling.
  mask[id] = 1;
  const int enabled = in->Enable == 1 ? KXEnableSymbology(mask) : KXDisableSymbology(mask);
  if (enabled != KX_SUCCESS) return enabled;
  const int result = CallSetter(id, *in);
  // Here -1 means that there is no setter, so the switch alone completes the job.
  return result == KX_SUCCESS || result == -1 ? KX_SUCCESS : result;
}

}  // namespace kx
