// The kit's settings operations: symbology enables and setups, OCR,
// exposure, print weight, the centering window and the decode limits. All of
// them work without a connection; each process has its own settings.
#include <optional>

#include "kit_exports.h"
#include "kit_state.h"

namespace ce::decoderkit {

namespace {

// The settings a getter reports: flag 1 the current ones, 0 the defaults.
int Chosen(u32 flag, KitSettings* out) {
  // Settings() hands back a copy made under the settings lock, so a getter fills its outputs from
  // one consistent state even when another thread changes the settings meanwhile. With a flag
  // other than 0 or 1, *out is left as it was.
  if (flag == 1)
    *out = Kit::Get().Settings();
  else if (flag == 0)
    *out = DefaultSettings();
  else
    return kResultBadParameter;
  return kResultSuccess;
}

// Ties a place in SymbologySetup::option to the caller's pointer that receives it. The array has
// seven places, so `place` must be 0 to 6; it is used as an index without a check.
struct OptionOut {
  int place;
  u32* out;
};
// The setter's counterpart: the value to store at an option place. The same 0 to 6 rule holds, and
// Set refuses a value above 1.
struct OptionIn {
  int place;
  u32 value;
};

// A getter: enable (when given), lengths (when given) and options.
int Get(int id, u32 flag, u32* enable, u16* min, u16* max, bool lengths, std::initializer_list<OptionOut> options,
        bool has_enable = true) {
  // Pointers are checked before anything is written, so a refused call leaves the caller's
  // variables untouched. A null that the flags declare unused is accepted: GetEnable passes null
  // lengths with `lengths` false.
  if ((has_enable && !enable) || (lengths && (!min || !max))) return kResultBadParameter;
  for (const auto& o : options)
    if (!o.out) return kResultBadParameter;
  KitSettings s;
  // Runs after the pointer checks, so a null pointer and a bad flag both end in
  // kResultBadParameter with no output changed.
  if (int r = Chosen(flag, &s)) return r;
  const SymbologySetup& sym = s.symbology[id];
  if (has_enable) *enable = sym.enable;
  if (lengths) *min = sym.min, *max = sym.max;
  for (const auto& o : options) *o.out = sym.option[o.place];
  return kResultSuccess;
}

// A setter: the options (each 0 or 1) and, when given, the lengths, stored
// for every symbology in `ids`.
int Set(std::initializer_list<int> ids, std::optional<std::pair<u16, u16>> lengths,
        std::initializer_list<OptionIn> options) {
  // The options are checked before ChangeSettings is called, so one bad value means nothing is
  // stored, not even the good ones.
  for (const auto& o : options)
    if (!IsFlag(o.value)) return kResultBadParameter;
  // The first id's range stands for the whole list. This holds because the callers that give
  // lengths pass a single id; a new caller with lengths and several ids would need them to share
  // one range. Example: Codabar accepts 2 to 60, so 4 and 60 pass, while 1 and 60 fail, as do 30
  // and 20 because min exceeds max.
  if (lengths && !LengthsAllowed(*ids.begin(), lengths->first, lengths->second)) return kResultBadParameter;
  // ChangeSettings runs this on a copy of the settings while it holds the settings lock, and
  // stores the copy when the result is kResultSuccess. Capturing by reference is fine because the
  // call finishes before Set returns.
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    // The ids are handled inside one change, so a reader never sees UPC-E0 with the new options
    // and UPC-E1 still with the old ones.
    for (int id : ids) {
      SymbologySetup& sym = s.symbology[id];
      // Without lengths the stored min and max stay as they are. The enable is not touched here in
      // either case; it changes through the mask and all-symbology calls.
      if (lengths) sym.min = lengths->first, sym.max = lengths->second;
      for (const auto& o : options) sym.option[o.place] = o.value;
    }
    return kResultSuccess;
  });
}

// For symbologies reported as an enable and two lengths. A symbology that also has options can be
// read this way too, in which case the options go unreported.
int GetLength(int id, u32 flag, u32* enable, u16* min, u16* max) {
  return Get(id, flag, enable, min, max, true, {});
}
int GetEnable(int id, u32 flag, u32* enable) { return Get(id, flag, enable, nullptr, nullptr, false, {}); }
// The empty option list leaves stored options alone, so setting lengths does not reset them.
int SetLength(int id, u16 min, u16 max) { return Set({id}, std::make_pair(min, max), {}); }

// Applies `change` to the symbologies a caller's mask selects.
int ForMask(const int* mask, void (*change)(KitSettings&, int id)) {
  // The mask carries no size, so null is the one thing that can be checked. The caller must supply
  // at least kSymbologyCount ints, indexed by SymbologyId.
  if (!mask) return kResultBadParameter;
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    // Exactly 1 selects a symbology; 0, 2 or -1 leave it unchanged. `change` is a plain function
    // pointer, so the lambdas passed in cannot capture anything and get what they need through
    // their arguments.
    for (int id = 0; id < kSymbologyCount; ++id)
      if (mask[id] == 1) change(s, id);
    return kResultSuccess;
  });
}

// Writes the enable of each symbology, including those that are off by default, and keeps lengths
// and options. To return to the default mix of enables, use KitDefaultSymbology instead.
int ForAll(u32 enable) {
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    for (auto& sym : s.symbology) sym.enable = enable;
    return kResultSuccess;
  });
}

// Copies a caller's UTF-16 string of at most `limit` characters (null is
// empty); false when it is longer.
bool TakeText(const char16_t* text, std::size_t limit, std::u16string* out) {
  // Cleared first, so null gives an empty string whatever `out` held before.
  out->clear();
  if (!text) return true;
  for (std::size_t i = 0; text[i]; ++i) {
    // The terminator is tested before the limit, so a text of exactly `limit` characters is
    // accepted. With limit 59, the character at index 59 must be the terminator; if it is not, the
    // answer is false and reading stops there. `out` then holds the first 59 characters and must
    // not be used.
    if (i >= limit) return false;
    out->push_back(text[i]);
  }
  return true;
}

// Writes the text and a terminator with no size check, so `out` needs room for text.size() + 1
// characters. KitSetupOCR bounds what can be stored: at most 512 for the template and 60 for each
// of the other three texts, terminator included.
void PutText(const std::u16string& text, char16_t* out) {
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
}

// Flag 1 stores `limit`, which must not be 0; flag 0 goes back to the default and ignores `limit`.
// For the attempt limit, flag 0 with limit 9 stores 500. The member pointer lets one function
// serve both limits.
int SetLimit(u32 flag, u16 limit, u16 KitSettings::*field) {
  if (flag > 1 || (flag == 1 && limit == 0)) return kResultBadParameter;
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    s.*field = flag == 1 ? limit : DefaultSettings().*field;
    return kResultSuccess;
  });
}

// Flag 0 reports the default without storing it, unlike SetLimit, where flag 0 changes the current
// value.
int GetLimit(u32 flag, u16* limit, u16 KitSettings::*field) {
  if (!limit) return kResultBadParameter;
  KitSettings s;
  if (int r = Chosen(flag, &s)) return r;
  *limit = s.*field;
  return kResultSuccess;
}

}  // namespace

extern "C" {

// Resets enable, lengths and options together for the selected symbologies.
int KitDefaultSymbology(const int* mask) {
  return ForMask(mask, [](KitSettings& s, int id) {
    s.symbology[id] = DefaultSettings().symbology[id];
    // The OCR font, texts and direction live outside the symbology array, so the assignment above
    // does not reach them.
    if (id == kOcr) s.ocr = DefaultSettings().ocr;
  });
}
// Lengths and options survive, so a later KitEnableSymbology brings the symbology back with its
// earlier setup.
int KitDisableSymbology(const int* mask) {
  return ForMask(mask, [](KitSettings& s, int id) { s.symbology[id].enable = 0; });
}
int KitEnableSymbology(const int* mask) {
  return ForMask(mask, [](KitSettings& s, int id) { s.symbology[id].enable = 1; });
}
int KitEnableSymbologyAll() { return ForAll(1); }
int KitDisableSymbologyAll() { return ForAll(0); }

// `enable` is an array indexed by SymbologyId with one extra closing element, so the caller must
// provide kSymbologyCount + 1 ints.
int KitGetSetupAll(u32 flag, int* enable) {
  if (!enable) return kResultBadParameter;
  KitSettings s;
  if (int r = Chosen(flag, &s)) return r;
  for (int id = 0; id < kSymbologyCount; ++id) enable[id] = static_cast<int>(s.symbology[id].enable);
  // The closing element is written as 0, one place past the last symbology.
  enable[kSymbologyCount] = 0;
  return kResultSuccess;
}

// These six report an enable and nothing else.
int KitGetSetupAusPost(u32 flag, u32* enable) { return GetEnable(kAustralianPost, flag, enable); }
int KitGetSetupBPO(u32 flag, u32* enable) { return GetEnable(kBritishPost, flag, enable); }
int KitGetSetupCanPost(u32 flag, u32* enable) { return GetEnable(kCanadianPost, flag, enable); }
int KitGetSetupDutchPost(u32 flag, u32* enable) { return GetEnable(kDutchPost, flag, enable); }
int KitGetSetupISBT(u32 flag, u32* enable) { return GetEnable(kIsbt, flag, enable); }
int KitGetSetupJapost(u32 flag, u32* enable) { return GetEnable(kJapanesePost, flag, enable); }

// From here to KitGetSetupRSS the getters report an enable and a pair of lengths. For QR with flag
// 0 that is 1, 1 and 3500: the default maximum, not the highest accepted value of 7089.
int KitGetSetupAztec(u32 flag, u32* enable, u16* min, u16* max) { return GetLength(kAztec, flag, enable, min, max); }
int KitGetSetupCodablock(u32 flag, u32* enable, u16* min, u16* max) {
  return GetLength(kCodablock, flag, enable, min, max);
}
int KitGetSetupCode128(u32 flag, u32* enable, u16* min, u16* max) {
  return GetLength(kCode128, flag, enable, min, max);
}
int KitGetSetupCode49(u32 flag, u32* enable, u16* min, u16* max) { return GetLength(kCode49, flag, enable, min, max); }
int KitGetSetupCode93(u32 flag, u32* enable, u16* min, u16* max) { return GetLength(kCode93, flag, enable, min, max); }
// Leaves out the option that KitGetSetupCompositeEx reports; both read the same stored setup.
int KitGetSetupComposite(u32 flag, u32* enable, u16* min, u16* max) {
  return GetLength(kComposite, flag, enable, min, max);
}
int KitGetSetupDataMatrix(u32 flag, u32* enable, u16* min, u16* max) {
  return GetLength(kDataMatrix, flag, enable, min, max);
}
int KitGetSetupIATA25(u32 flag, u32* enable, u16* min, u16* max) { return GetLength(kIata, flag, enable, min, max); }
int KitGetSetupMicroPDF(u32 flag, u32* enable, u16* min, u16* max) {
  return GetLength(kMicroPdf, flag, enable, min, max);
}
int KitGetSetupPDF417(u32 flag, u32* enable, u16* min, u16* max) {
  return GetLength(kPdf417, flag, enable, min, max);
}
int KitGetSetupQR(u32 flag, u32* enable, u16* min, u16* max) { return GetLength(kQr, flag, enable, min, max); }
int KitGetSetupRSS(u32 flag, u32* enable, u16* min, u16* max) { return GetLength(kRss, flag, enable, min, max); }

// Each pointer is paired with its option place, so the order of the pairs does not matter, but the
// pairing does. The parameters share one type, and the compiler would not notice two of them
// swapped.
int KitGetSetupCodabar(u32 flag, u32* enable, u16* min, u16* max, u32* start_stop, u32* read_check,
                       u32* output_check) {
  return Get(kCodabar, flag, enable, min, max, true,
             {{opt::kStartStop, start_stop},
              {opt::kCodabarReadCheck, read_check},
              {opt::kCodabarOutputCheck, output_check}});
}
int KitGetSetupCode11(u32 flag, u32* enable, u16* min, u16* max, u32* two_checks) {
  return Get(kCode11, flag, enable, min, max, true, {{opt::kCode11TwoChecks, two_checks}});
}
// The parameter order differs from KitSetupCode39, which takes the check digit flags before
// full_ascii and append. kStartStop is place 0 for both Codabar and Code 39, each in its own
// setup.
int KitGetSetupCode39(u32 flag, u32* enable, u16* min, u16* max, u32* start_stop, u32* full_ascii, u32* append,
                      u32* read_check, u32* output_check) {
  return Get(kCode39, flag, enable, min, max, true,
             {{opt::kStartStop, start_stop},
              {opt::kCode39FullAscii, full_ascii},
              {opt::kCode39Append, append},
              {opt::kCode39ReadCheck, read_check},
              {opt::kCode39OutputCheck, output_check}});
}
int KitGetSetupCompositeEx(u32 flag, u32* enable, u16* min, u16* max, u32* upc_ean) {
  return Get(kComposite, flag, enable, min, max, true, {{opt::kCompositeUpcEan, upc_ean}});
}
// EAN-8 and EAN-13 use the same option places but keep separate values. Null lengths are passed
// because neither has any.
static int GetEan(int id, u32 flag, u32* enable, u32* output_check, u32* request_addon, u32* separate_addon,
                  u32* append2, u32* append5) {
  return Get(id, flag, enable, nullptr, nullptr, false,
             {{opt::kEanOutputCheck, output_check},
              {opt::kEanRequestAddon, request_addon},
              {opt::kEanSeparateAddon, separate_addon},
              {opt::kEanAppend2, append2},
              {opt::kEanAppend5, append5}});
}
int KitGetSetupEAN13(u32 flag, u32* enable, u32* output_check, u32* request_addon, u32* separate_addon,
                     u32* append2, u32* append5) {
  return GetEan(kEan13, flag, enable, output_check, request_addon, separate_addon, append2, append5);
}
int KitGetSetupEAN8(u32 flag, u32* enable, u32* output_check, u32* request_addon, u32* separate_addon,
                    u32* append2, u32* append5) {
  return GetEan(kEan8, flag, enable, output_check, request_addon, separate_addon, append2, append5);
}
int KitGetSetupInt25(u32 flag, u32* enable, u16* min, u16* max, u32* read_check, u32* output_check) {
  return Get(kInt25, flag, enable, min, max, true,
             {{opt::kInt25ReadCheck, read_check}, {opt::kInt25OutputCheck, output_check}});
}
int KitGetSetupMaxicode(u32 flag, u32* enable, u16* min, u16* max, u32* carrier_only) {
  return Get(kMaxicode, flag, enable, min, max, true, {{opt::kMaxicodeCarrierOnly, carrier_only}});
}
// Reports six flags kept as options 0 to 5 of kAztecMesa and no enable. The last argument tells
// Get not to demand an enable pointer; without it the null would be refused. The places must match
// those in KitSetupMesa.
int KitGetSetupMesa(u32 flag, u32* upca, u32* ean13, u32* code39, u32* code128, u32* int25, u32* code93) {
  return Get(kAztecMesa, flag, nullptr, nullptr, nullptr, false,
             {{0, upca}, {1, ean13}, {2, code39}, {3, code128}, {4, int25}, {5, code93}}, false);
}
int KitGetSetupMSI(u32 flag, u32* enable, u16* min, u16* max, u32* output_check) {
  return Get(kMsi, flag, enable, min, max, true, {{opt::kMsiOutputCheck, output_check}});
}
int KitGetSetupPlanet(u32 flag, u32* enable, u32* output_check) {
  return Get(kPlanet, flag, enable, nullptr, nullptr, false, {{opt::kPostalOutputCheck, output_check}});
}
int KitGetSetupPostnet(u32 flag, u32* enable, u32* output_check) {
  return Get(kPostnet, flag, enable, nullptr, nullptr, false, {{opt::kPostalOutputCheck, output_check}});
}
// The system number comes last here but second in KitSetupUPCA.
int KitGetSetupUPCA(u32 flag, u32* enable, u32* output_check, u32* request_addon, u32* separate_addon,
                    u32* append2, u32* append5, u32* system_number) {
  return Get(kUpcA, flag, enable, nullptr, nullptr, false,
             {{opt::kUpcAOutputCheck, output_check},
              {opt::kUpcARequestAddon, request_addon},
              {opt::kUpcASeparateAddon, separate_addon},
              {opt::kUpcAAppend2, append2},
              {opt::kUpcAAppend5, append5},
              {opt::kUpcASystemNumber, system_number}});
}
// The options are read from UPC-E0 and stand for both, since KitSetupUPCE writes the same values
// to each. Only the enables are reported separately.
int KitGetSetupUPCE(u32 flag, u32* enable_e0, u32* enable_e1, u32* output_check, u32* request_addon, u32* expand,
                    u32* separate_addon, u32* append2, u32* append5, u32* system_number) {
  // Checked ahead of the first Get, because otherwise a null here would be found after the other
  // outputs had been written.
  if (!enable_e1) return kResultBadParameter;
  const int r = Get(kUpcE0, flag, enable_e0, nullptr, nullptr, false,
                    {{opt::kUpcEOutputCheck, output_check},
                     {opt::kUpcERequestAddon, request_addon},
                     {opt::kUpcEExpand, expand},
                     {opt::kUpcESeparateAddon, separate_addon},
                     {opt::kUpcEAppend2, append2},
                     {opt::kUpcEAppend5, append5},
                     {opt::kUpcESystemNumber, system_number}});
  if (r != kResultSuccess) return r;
  return GetEnable(kUpcE1, flag, enable_e1);
}

// Does not report whether OCR is enabled; KitGetSetupAll gives that at index kOcr.
int KitGetSetupOCR(u32 flag, u32* font, char16_t* tmpl, char16_t* group_g, char16_t* group_h, char16_t* check_set,
                   u32* direction) {
  if (!font || !tmpl || !group_g || !group_h || !check_set || !direction) return kResultBadParameter;
  KitSettings s;
  if (int r = Chosen(flag, &s)) return r;
  *font = s.ocr.font;
  // The buffers come without sizes, so each must hold the longest text that can be stored plus its
  // terminator: 512 characters for the template, 60 for the groups and the check set.
  PutText(s.ocr.template_text, tmpl);
  PutText(s.ocr.group_g, group_g);
  PutText(s.ocr.group_h, group_h);
  PutText(s.ocr.check_set, check_set);
  *direction = s.ocr.direction;
  return kResultSuccess;
}

// These twelve set lengths alone and leave the enable as it is, so setting up a disabled symbology
// does not switch it on. Limits come from LengthsOf: KitSetupQR(1, 7089) is accepted and
// KitSetupQR(1, 7090) is refused.
int KitSetupAztec(u16 min, u16 max) { return SetLength(kAztec, min, max); }
int KitSetupCodablock(u16 min, u16 max) { return SetLength(kCodablock, min, max); }
int KitSetupCode128(u16 min, u16 max) { return SetLength(kCode128, min, max); }
int KitSetupCode49(u16 min, u16 max) { return SetLength(kCode49, min, max); }
int KitSetupCode93(u16 min, u16 max) { return SetLength(kCode93, min, max); }
// Keeps the stored upc_ean option; KitSetupCompositeEx changes it along with the lengths.
int KitSetupComposite(u16 min, u16 max) { return SetLength(kComposite, min, max); }
int KitSetupDataMatrix(u16 min, u16 max) { return SetLength(kDataMatrix, min, max); }
int KitSetupIATA25(u16 min, u16 max) { return SetLength(kIata, min, max); }
int KitSetupMicroPDF(u16 min, u16 max) { return SetLength(kMicroPdf, min, max); }
int KitSetupPDF417(u16 min, u16 max) { return SetLength(kPdf417, min, max); }
int KitSetupQR(u16 min, u16 max) { return SetLength(kQr, min, max); }
int KitSetupRSS(u16 min, u16 max) { return SetLength(kRss, min, max); }

// Options come before lengths here, while the getter has the lengths first. Options and lengths
// are stored in one step or not at all.
int KitSetupCodabar(u32 start_stop, u32 read_check, u32 output_check, u16 min, u16 max) {
  return Set({kCodabar}, std::make_pair(min, max),
             {{opt::kStartStop, start_stop},
              {opt::kCodabarReadCheck, read_check},
              {opt::kCodabarOutputCheck, output_check}});
}
int KitSetupCode11(u32 two_checks, u16 min, u16 max) {
  return Set({kCode11}, std::make_pair(min, max), {{opt::kCode11TwoChecks, two_checks}});
}
// Takes read_check and output_check ahead of full_ascii and append, unlike KitGetSetupCode39.
// Pairing with the named places keeps the two consistent despite that.
int KitSetupCode39(u32 start_stop, u32 read_check, u32 output_check, u32 full_ascii, u32 append, u16 min,
                   u16 max) {
  return Set({kCode39}, std::make_pair(min, max),
             {{opt::kStartStop, start_stop},
              {opt::kCode39ReadCheck, read_check},
              {opt::kCode39OutputCheck, output_check},
              {opt::kCode39FullAscii, full_ascii},
              {opt::kCode39Append, append}});
}
int KitSetupCompositeEx(u16 min, u16 max, u32 upc_ean) {
  return Set({kComposite}, std::make_pair(min, max), {{opt::kCompositeUpcEan, upc_ean}});
}
// No lengths are passed, so the range check is skipped. The append flags precede the add-on flags
// here, the reverse of GetEan.
static int SetEan(int id, u32 output_check, u32 append2, u32 append5, u32 request_addon, u32 separate_addon) {
  return Set({id}, std::nullopt,
             {{opt::kEanOutputCheck, output_check},
              {opt::kEanAppend2, append2},
              {opt::kEanAppend5, append5},
              {opt::kEanRequestAddon, request_addon},
              {opt::kEanSeparateAddon, separate_addon}});
}
int KitSetupEAN13(u32 output_check, u32 append2, u32 append5, u32 request_addon, u32 separate_addon) {
  return SetEan(kEan13, output_check, append2, append5, request_addon, separate_addon);
}
int KitSetupEAN8(u32 output_check, u32 append2, u32 append5, u32 request_addon, u32 separate_addon) {
  return SetEan(kEan8, output_check, append2, append5, request_addon, separate_addon);
}
int KitSetupInt25(u32 read_check, u32 output_check, u16 min, u16 max) {
  return Set({kInt25}, std::make_pair(min, max),
             {{opt::kInt25ReadCheck, read_check}, {opt::kInt25OutputCheck, output_check}});
}
int KitSetupMaxicode(u32 carrier_only, u16 min, u16 max) {
  return Set({kMaxicode}, std::make_pair(min, max), {{opt::kMaxicodeCarrierOnly, carrier_only}});
}
// The bare numbers are option places and must stay equal to those in KitGetSetupMesa, or a flag
// would be read back under another name.
int KitSetupMesa(u32 upca, u32 ean13, u32 code39, u32 code128, u32 int25, u32 code93) {
  return Set({kAztecMesa}, std::nullopt,
             {{0, upca}, {1, ean13}, {2, code39}, {3, code128}, {4, int25}, {5, code93}});
}
// Takes the lengths first, unlike the Codabar, Code 11 and Code 39 setters.
int KitSetupMSI(u16 min, u16 max, u32 output_check) {
  return Set({kMsi}, std::make_pair(min, max), {{opt::kMsiOutputCheck, output_check}});
}
int KitSetupPlanet(u32 output_check) {
  return Set({kPlanet}, std::nullopt, {{opt::kPostalOutputCheck, output_check}});
}
int KitSetupPostnet(u32 output_check) {
  return Set({kPostnet}, std::nullopt, {{opt::kPostalOutputCheck, output_check}});
}
// The option order differs from KitGetSetupUPCA, so arguments cannot be carried over position by
// position.
int KitSetupUPCA(u32 output_check, u32 system_number, u32 append2, u32 append5, u32 request_addon,
                 u32 separate_addon) {
  return Set({kUpcA}, std::nullopt,
             {{opt::kUpcAOutputCheck, output_check},
              {opt::kUpcASystemNumber, system_number},
              {opt::kUpcAAppend2, append2},
              {opt::kUpcAAppend5, append5},
              {opt::kUpcARequestAddon, request_addon},
              {opt::kUpcASeparateAddon, separate_addon}});
}
// Both ids are stored in a single change, which is what allows KitGetSetupUPCE to read the options
// from UPC-E0 alone.
int KitSetupUPCE(u32 output_check, u32 system_number, u32 expand, u32 append2, u32 append5, u32 request_addon,
                 u32 separate_addon) {
  // One setup for UPC-E0 and UPC-E1; their enables stay separate.
  return Set({kUpcE0, kUpcE1}, std::nullopt,
             {{opt::kUpcEOutputCheck, output_check},
              {opt::kUpcESystemNumber, system_number},
              {opt::kUpcEExpand, expand},
              {opt::kUpcEAppend2, append2},
              {opt::kUpcEAppend5, append5},
              {opt::kUpcERequestAddon, request_addon},
              {opt::kUpcESeparateAddon, separate_addon}});
}

int KitSetupOCR(u32 font, const char16_t* tmpl, const char16_t* group_g, const char16_t* group_h,
                const char16_t* check_set, u32 direction) {
  // Font and direction both run from 0 to 3.
  if (font > 3 || direction > 3) return kResultBadParameter;
  // The new setup is built completely before the stored one is touched, so a text that is too long
  // leaves the old OCR setup in place.
  OcrSetup ocr;
  ocr.font = font;
  ocr.direction = direction;
  // Up to 511 characters for the template and 59 for the others. A null text is stored as empty;
  // it does not mean that the earlier text is kept.
  if (!TakeText(tmpl, kOcrTemplateChars, &ocr.template_text) || !TakeText(group_g, kOcrGroupChars, &ocr.group_g) ||
      !TakeText(group_h, kOcrGroupChars, &ocr.group_h) || !TakeText(check_set, kOcrGroupChars, &ocr.check_set))
    return kResultBadParameter;
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    // Replaces the six OCR values as a whole. The OCR enable is kept elsewhere and does not
    // change.
    s.ocr = ocr;
    return kResultSuccess;
  });
}

// Modes 0 to 2 are accepted. The `true` makes ChangeSettings send exposure and print weight to the
// engine after storing. If the engine refuses, the result is kResultDriverFailed but the new mode
// stays stored. Without a connection there is nothing to send and the call succeeds; Connect sends
// the stored settings later.
int KitSetExposureMode(u32 mode) {
  if (mode > 2) return kResultBadParameter;
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    s.exposure_mode = mode;
    return kResultSuccess;
  }, true);
}

// One value out of range refuses the whole record: a Gain of 5 fails because its range is 1 to 4,
// even if the other fourteen are good. The stored frame rate also paces reads: FramePeriodMs
// divides 1000 by it, so 30 gives 33 ms between frames.
int KitSetExposureSettings(const KitExposureSettings* settings) {
  if (!settings || !ExposureAllowed(*settings)) return kResultBadParameter;
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    s.exposure = *settings;
    return kResultSuccess;
  }, true);
}

// Has no flag and reports the current values; the defaults are not available through this call.
int KitGetExposureSettings(KitExposureSettings* settings) {
  if (!settings) return kResultBadParameter;
  *settings = Kit::Get().Settings().exposure;
  return kResultSuccess;
}

int KitGetDecodeCenteringWindow(u32 flag, u32* enable, KitCenteringWindow* window) {
  if (!enable || !window) return kResultBadParameter;
  KitSettings s;
  if (int r = Chosen(flag, &s)) return r;
  *enable = s.centering_enable;
  *window = s.window;
  return kResultSuccess;
}

// The window must be valid even when `enable` is 0, because both are stored. Its left edge may be
// at most 319 and its right edge 320 to 639; top at most 239 and bottom 240 to 479. So left 280
// with right 360 passes, while left 330 with right 400 fails. Nothing is sent to the engine.
int KitSetDecodeCenteringWindow(u32 enable, const KitCenteringWindow* window) {
  if (!IsFlag(enable) || !window || !WindowAllowed(*window)) return kResultBadParameter;
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    s.centering_enable = enable;
    s.window = *window;
    return kResultSuccess;
  });
}

int KitGetPrintWeight(u32 flag, u16* weight) {
  if (!weight) return kResultBadParameter;
  KitSettings s;
  if (int r = Chosen(flag, &s)) return r;
  *weight = s.print_weight;
  return kResultSuccess;
}

// Flag 1 needs a weight from 1 to 7; flag 0 ignores `weight` and restores the default of 4.
int KitSetPrintWeight(u32 flag, u16 weight) {
  if (flag > 1 || (flag == 1 && !PrintWeightAllowed(weight))) return kResultBadParameter;
  return Kit::Get().ChangeSettings([&](KitSettings& s) {
    s.print_weight = flag == 1 ? weight : DefaultSettings().print_weight;
    // Sent to the engine like the exposure settings, with the same outcome: a refusal gives
    // kResultDriverFailed while the weight remains stored.
    return kResultSuccess;
  }, true);
}

// The four limit calls differ just in the field they name. Defaults are 500 for the attempt limit
// and 400 for the search limit; with flag 1 a setter takes 1 to 65535, the rest of the u16 range.
int KitSetDecodeAttemptLimit(u32 flag, u16 limit) { return SetLimit(flag, limit, &KitSettings::attempt_limit); }
int KitGetDecodeAttemptLimit(u32 flag, u16* limit) { return GetLimit(flag, limit, &KitSettings::attempt_limit); }
int KitSetSearchTimeLimit(u32 flag, u16 limit) { return SetLimit(flag, limit, &KitSettings::search_limit); }
int KitGetSearchTimeLimit(u32 flag, u16* limit) { return GetLimit(flag, limit, &KitSettings::search_limit); }

}  // extern "C"

}  // namespace ce::decoderkit
