/*
 * Moves one symbology's settings between the library and a SymbologySettings, choosing the library
 * function by id. GetSymbologySettings reads most symbologies with options directly and leaves
 * others to helpers sorted by shape: lengths only, enable only, or an enable taken from the list
 * of all. SetSymbologySettings switches the enable first, then has Setup send lengths and options.
 * Both directions rest on one agreement: an option's place in Option is the order in which the get
 * function delivers it, and Setup rearranges the places to suit the setup function's parameters.
 */
#include "symbology_calls.h"

#include "kxdecodece.h"

namespace kxset {

namespace {

// Used in both directions: a reader of OCR gets it as the result, while SetSymbologySettings turns
// it into 0, since having no setup function is no failure.
constexpr int kNothingToRead = -1;

// The library's list of all enables; `id`'s element is the enable.
int EnableFromAll(int id, std::uint32_t flag, SymbologySettings* s) {
  // The call reports on all symbologies at once, so the array has the library's full mask size
  // although one element is used.
  int all[KX_MASK_ELEMENTS] = {};
  const int r = KXGetSetupAll(flag, all);
  s->Enable = static_cast<std::uint32_t>(all[id]);
  return r;
}

// Symbologies that have only lengths.
int GetLengthOnly(int id, std::uint32_t flag, SymbologySettings* s) {
  using Getter = int (*)(std::uint32_t, std::uint32_t*, std::uint16_t*, std::uint16_t*);
  // One pointer type fits all ten getters. Minimum and maximum have the same type, so a getter
  // with the two swapped would still compile.
  Getter get = nullptr;
  switch (id) {
    case SYM_CODE128: get = KXGetSetupCode128; break;
    case SYM_CODE49: get = KXGetSetupCode49; break;
    case SYM_CODE93: get = KXGetSetupCode93; break;
    case SYM_DATAMATRIX: get = KXGetSetupDataMatrix; break;
    case SYM_MICROPDF: get = KXGetSetupMicroPDF; break;
    case SYM_PDF417: get = KXGetSetupPDF417; break;
    case SYM_QR: get = KXGetSetupQR; break;
    case SYM_RSS: get = KXGetSetupRSS; break;
    case SYM_IATA: get = KXGetSetupIATA25; break;
    case SYM_CODABLOCK: get = KXGetSetupCodablock; break;
    // Leaves before the call below, where `get` would still be null.
    default: return KX_BAD_PARAMETER;
  }
  return get(flag, &s->Enable, &s->Min, &s->Max);
}

// Sends no enable: these setters take lengths alone, and the caller has already switched the
// symbology through the mask.
int SetLengthOnly(int id, const SymbologySettings& s) {
  using Setter = int (*)(std::uint16_t, std::uint16_t);
  Setter set = nullptr;
  switch (id) {
    case SYM_CODE128: set = KXSetupCode128; break;
    case SYM_CODE49: set = KXSetupCode49; break;
    case SYM_CODE93: set = KXSetupCode93; break;
    case SYM_DATAMATRIX: set = KXSetupDataMatrix; break;
    case SYM_MICROPDF: set = KXSetupMicroPDF; break;
    case SYM_PDF417: set = KXSetupPDF417; break;
    case SYM_QR: set = KXSetupQR; break;
    case SYM_RSS: set = KXSetupRSS; break;
    case SYM_IATA: set = KXSetupIATA25; break;
    case SYM_CODABLOCK: set = KXSetupCodablock; break;
    default: return KX_BAD_PARAMETER;
  }
  return set(s.Min, s.Max);
}

// Symbologies that have only their enable.
int GetEnableOnly(int id, std::uint32_t flag, SymbologySettings* s) {
  using Getter = int (*)(std::uint32_t, std::uint32_t*);
  Getter get = nullptr;
  switch (id) {
    case SYM_ISBT: get = KXGetSetupISBT; break;
    case SYM_BRITISH_POST: get = KXGetSetupBPO; break;
    case SYM_CANADIAN_POST: get = KXGetSetupCanPost; break;
    case SYM_AUSTRALIAN_POST: get = KXGetSetupAusPost; break;
    case SYM_JAPANESE_POST: get = KXGetSetupJapost; break;
    case SYM_DUTCH_POST: get = KXGetSetupDutchPost; break;
    default: return KX_BAD_PARAMETER;
  }
  return get(flag, &s->Enable);
}

// The setup function of `id`; -1 for a symbology that has none.
int Setup(int id, const SymbologySettings& s) {
  // The indexes below must be checked against the get calls, not read as a sequence. For Code 39
  // the getter delivers full ASCII at place 1, but the setter wants it fourth, hence o[0], o[2],
  // o[3], o[1].
  const std::uint32_t* o = s.Option;
  switch (id) {
    case SYM_AZTEC: return KXSetupAztec(s.Min, s.Max);
    case SYM_AZTEC_MESA: return KXSetupMesa(o[0], o[1], o[2], o[3], o[4], o[5]);
    case SYM_CODABAR: return KXSetupCodabar(o[0], o[1], o[2], s.Min, s.Max);
    case SYM_CODE11: return KXSetupCode11(o[0], s.Min, s.Max);
    case SYM_CODE39: return KXSetupCode39(o[0], o[2], o[3], o[1], s.Append, s.Min, s.Max);
    case SYM_COMPOSITE: return KXSetupCompositeEx(s.Min, s.Max, o[0]);
    case SYM_EAN8: return KXSetupEAN8(o[0], o[3], o[4], o[1], o[2]);
    case SYM_EAN13: return KXSetupEAN13(o[0], o[3], o[4], o[1], o[2]);
    case SYM_INT25: return KXSetupInt25(o[0], o[1], s.Min, s.Max);
    case SYM_MAXICODE: return KXSetupMaxicode(o[0], s.Min, s.Max);
    case SYM_POSTNET: return KXSetupPostnet(o[0]);
    case SYM_PLANET: return KXSetupPlanet(o[0]);
    case SYM_UPCA: return KXSetupUPCA(o[0], o[5], o[3], o[4], o[1], o[2]);
    // All seven places are used. The last one read, o[6], goes second here, just as UPC-A's last,
    // o[5], does above.
    case SYM_UPCE0: return KXSetupUPCE(o[0], o[6], o[2], o[4], o[5], o[1], o[3]);
    case SYM_MSI: return KXSetupMSI(s.Min, s.Max, o[0]);
    case SYM_CODE128: case SYM_CODE49: case SYM_CODE93: case SYM_DATAMATRIX: case SYM_MICROPDF:
    case SYM_PDF417: case SYM_QR: case SYM_RSS: case SYM_IATA: case SYM_CODABLOCK:
      return SetLengthOnly(id, s);
    // Reached by the postal codes without options, ISBT, TLCode39 and OCR: for them the enable
    // mask is all there is to write.
    default:
      return kNothingToRead;
  }
}

}  // namespace

// Fills only the fields the symbology has and leaves the others as the caller passed them, so
// `out` should start from a default SymbologySettings. For OCR and UPC-E1 nothing in it is
// touched.
int GetSymbologySettings(int id, std::uint32_t flag, SymbologySettings* out) {
  if (id < 0 || id >= SYMBOLOGY_COUNT) return KX_BAD_PARAMETER;
  SymbologySettings& s = *out;
  std::uint32_t* o = s.Option;
  switch (id) {
    case SYM_AZTEC:
      return KXGetSetupAztec(flag, &s.Enable, &s.Min, &s.Max);
    // The Mesa getter delivers six options but no enable, so a second call fetches that from the
    // list of all.
    case SYM_AZTEC_MESA:
      KXGetSetupMesa(flag, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
      return EnableFromAll(SYM_AZTEC_MESA, flag, &s);
    case SYM_CODABAR:
      return KXGetSetupCodabar(flag, &s.Enable, &s.Min, &s.Max, &o[0], &o[1], &o[2]);
    case SYM_CODE11:
      return KXGetSetupCode11(flag, &s.Enable, &s.Min, &s.Max, &o[0]);
    case SYM_CODE39:
      return KXGetSetupCode39(flag, &s.Enable, &s.Min, &s.Max, &o[0], &o[1], &s.Append, &o[2], &o[3]);
    case SYM_COMPOSITE:
      return KXGetSetupCompositeEx(flag, &s.Enable, &s.Min, &s.Max, &o[0]);
    case SYM_EAN8:
      return KXGetSetupEAN8(flag, &s.Enable, &o[0], &o[1], &o[2], &o[3], &o[4]);
    case SYM_EAN13:
      return KXGetSetupEAN13(flag, &s.Enable, &o[0], &o[1], &o[2], &o[3], &o[4]);
    case SYM_INT25:
      return KXGetSetupInt25(flag, &s.Enable, &s.Min, &s.Max, &o[0], &o[1]);
    case SYM_MAXICODE:
      return KXGetSetupMaxicode(flag, &s.Enable, &s.Min, &s.Max, &o[0]);
    case SYM_OCR:
      return kNothingToRead;
    case SYM_POSTNET:
      return KXGetSetupPostnet(flag, &s.Enable, &o[0]);
    case SYM_PLANET:
      return KXGetSetupPlanet(flag, &s.Enable, &o[0]);
    case SYM_UPCA:
      return KXGetSetupUPCA(flag, &s.Enable, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
    case SYM_UPCE0: {
      std::uint32_t e1 = 0;  // UPC-E1 is switched with UPC-E0
      return KXGetSetupUPCE(flag, &s.Enable, &e1, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]);
    }
    case SYM_UPCE1:
      return 0;
    case SYM_MSI:
      return KXGetSetupMSI(flag, &s.Enable, &s.Min, &s.Max, &o[0]);
    case SYM_TLCODE39:
      return EnableFromAll(SYM_TLCODE39, flag, &s);
    case SYM_ISBT: case SYM_BRITISH_POST: case SYM_CANADIAN_POST: case SYM_AUSTRALIAN_POST:
    case SYM_JAPANESE_POST: case SYM_DUTCH_POST:
      return GetEnableOnly(id, flag, &s);
    // What remains is exactly the ten symbologies GetLengthOnly knows; a new id without a case of
    // its own would end there as KX_BAD_PARAMETER.
    default:
      return GetLengthOnly(id, flag, &s);
  }
}

int SetSymbologySettings(int id, const SymbologySettings& in) {
  if (id < 0 || id >= SYMBOLOGY_COUNT) return KX_BAD_PARAMETER;
  // UPC-E1 is written together with UPC-E. Sending its own copy too could undo the enable just set
  // through UPC-E.
  if (id == SYM_UPCE1) return 0;
  int mask[KX_MASK_ELEMENTS] = {};
  mask[id] = 1;
  if (id == SYM_UPCE0) mask[SYM_UPCE1] = 1;
  // Exactly 1 enables; 0 or 2 disables. A failure here returns before the setup is sent, whereas a
  // failure in Setup leaves the enable already switched.
  if (int r = in.Enable == 1 ? KXEnableSymbology(mask) : KXDisableSymbology(mask)) return r;
  const int r = Setup(id, in);
  return r == kNothingToRead ? 0 : r;
}

}  // namespace kxset
