// What a reader program finds in the code reader library once it has loaded a
// settings file: run inside a terminal, it connects, loads the file and
// prints every setting KXSet edits through the library's own get functions,
// one line each ("Code39 1 2 30 | 1 0 0 1": enable, lengths | options).
//
//   kxset_library_values CE-PATH
#include <cstdio>
#include <string>

#include "ce/text.h"
#include "kxdecodece.h"
#include "symbology_id.h"

namespace {

// Goes first to each get function below that takes a set number. Those for intensity, decode mode,
// indicator and scan mode take none.
constexpr std::uint32_t kCurrent = 1;

// The bar is printed only when there are options. Line("Mesa", {}, {1, 0}) gives "Mesa | 1 0", and
// Line("QR", {1, 2, 30}) gives "QR 1 2 30" with no bar.
void Line(const char* name, std::initializer_list<unsigned long> values, std::initializer_list<unsigned long> options = {}) {
  std::printf("%s", name);
  for (auto v : values) std::printf(" %lu", v);
  if (options.size()) {
    std::printf(" |");
    for (auto o : options) std::printf(" %lu", o);
  }
  std::printf("\n");
}

// Serves the get functions that share this one signature, so a symbology with lengths and no
// options needs just a name and a function. The values start at zero, which is what prints if the
// function writes nothing.
void Lengths(const char* name, int (*get)(std::uint32_t, std::uint32_t*, std::uint16_t*, std::uint16_t*)) {
  std::uint32_t e = 0;
  std::uint16_t min = 0, max = 0;
  get(kCurrent, &e, &min, &max);
  Line(name, {e, min, max});
}

void Enable(const char* name, int (*get)(std::uint32_t, std::uint32_t*)) {
  std::uint32_t e = 0;
  get(kCurrent, &e);
  Line(name, {e});
}

// The view is measured up to the first null character, so the buffer must hold one.
std::string Text(const char16_t* s) { return ce::Utf16ToUtf8(std::u16string_view(s)); }

void Symbologies() {
  // These variables are reused from call to call and not cleared in between. Each Line must
  // therefore print only what the call just above it fills, or a value of the previous symbology
  // would show under the wrong name.
  std::uint32_t e = 0, o[7] = {};
  std::uint16_t min = 0, max = 0;
  // The option after the second one goes to o[6], which the line leaves out. The last two
  // arguments land in o[2] and o[3], so the four printed options stay next to each other.
  KXGetSetupCode39(kCurrent, &e, &min, &max, &o[0], &o[1], &o[6], &o[2], &o[3]);
  Line("Code39", {e, min, max}, {o[0], o[1], o[2], o[3]});
  KXGetSetupCodabar(kCurrent, &e, &min, &max, &o[0], &o[1], &o[2]);
  Line("Codabar", {e, min, max}, {o[0], o[1], o[2]});
  KXGetSetupCode11(kCurrent, &e, &min, &max, &o[0]);
  Line("Code11", {e, min, max}, {o[0]});
  KXGetSetupCompositeEx(kCurrent, &e, &min, &max, &o[0]);
  Line("Composite", {e, min, max}, {o[0]});
  KXGetSetupInt25(kCurrent, &e, &min, &max, &o[0], &o[1]);
  Line("Int25", {e, min, max}, {o[0], o[1]});
  KXGetSetupMaxicode(kCurrent, &e, &min, &max, &o[0]);
  Line("Maxicode", {e, min, max}, {o[0]});
  KXGetSetupMSI(kCurrent, &e, &min, &max, &o[0]);
  Line("MSI", {e, min, max}, {o[0]});
  KXGetSetupEAN8(kCurrent, &e, &o[0], &o[1], &o[2], &o[3], &o[4]);
  Line("EAN8", {e}, {o[0], o[1], o[2], o[3], o[4]});
  KXGetSetupEAN13(kCurrent, &e, &o[0], &o[1], &o[2], &o[3], &o[4]);
  Line("EAN13", {e}, {o[0], o[1], o[2], o[3], o[4]});
  KXGetSetupUPCA(kCurrent, &e, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
  Line("UPCA", {e}, {o[0], o[1], o[2], o[3], o[4], o[5]});
  // UPCE has two enable values and no lengths; both go before the bar.
  std::uint32_t e1 = 0;
  KXGetSetupUPCE(kCurrent, &e, &e1, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]);
  Line("UPCE", {e, e1}, {o[0], o[1], o[2], o[3], o[4], o[5], o[6]});
  KXGetSetupPostnet(kCurrent, &e, &o[0]);
  Line("Postnet", {e}, {o[0]});
  KXGetSetupPlanet(kCurrent, &e, &o[0]);
  Line("Planet", {e}, {o[0]});
  // Mesa gives only options here, so nothing stands between its name and the bar.
  KXGetSetupMesa(kCurrent, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
  Line("Mesa", {}, {o[0], o[1], o[2], o[3], o[4], o[5]});
  Lengths("Aztec", KXGetSetupAztec);
  Lengths("Code128", KXGetSetupCode128);
  Lengths("Code49", KXGetSetupCode49);
  Lengths("Code93", KXGetSetupCode93);
  Lengths("DataMatrix", KXGetSetupDataMatrix);
  Lengths("MicroPDF", KXGetSetupMicroPDF);
  Lengths("PDF417", KXGetSetupPDF417);
  Lengths("QR", KXGetSetupQR);
  Lengths("RSS", KXGetSetupRSS);
  Lengths("IATA", KXGetSetupIATA25);
  Lengths("CodaBlock", KXGetSetupCodablock);
  Enable("ISBT", KXGetSetupISBT);
  Enable("BritishPost", KXGetSetupBPO);
  Enable("CanadianPost", KXGetSetupCanPost);
  Enable("AustralianPost", KXGetSetupAusPost);
  Enable("JapanesePost", KXGetSetupJapost);
  Enable("DutchPost", KXGetSetupDutchPost);
  // These two are read from the array that covers all symbologies, by their index. The elements
  // are int, and the casts are needed because a braced list of unsigned long refuses a narrowing
  // conversion.
  int all[KX_MASK_ELEMENTS] = {};
  KXGetSetupAll(kCurrent, all);
  Line("AztecMesa", {static_cast<unsigned long>(all[SYM_AZTEC_MESA])});
  Line("TLCode39", {static_cast<unsigned long>(all[SYM_TLCODE39])});
}

void General() {
  std::uint16_t weight = 0;
  KXGetPrintWeight(kCurrent, &weight);
  Line("PrintWeight", {weight});
  std::uint32_t enable = 0;
  CenteringWindow w{};
  KXGetDecodeCenteringWindow(kCurrent, &enable, &w);
  Line("Centering", {enable, w.Top, w.Bottom, w.Left, w.Right});
  std::uint16_t aimer = 0, illumination = 0;
  KXGetLEDIntensity(&aimer, &illumination);
  Line("Intensity", {aimer, illumination});
  std::uint16_t mode = 0, times = 0, separator = 0;
  KXGetDecodeMode(&mode, &times, &separator);
  Line("DecodeMode", {mode, times, separator});
  std::uint16_t led = 0, buzzer = 0;
  KXGetIndicator(&led, &buzzer);
  Line("Indicator", {led, buzzer});
  std::uint32_t scan = 0;
  KXGetScanMode(&scan);
  Line("ScanMode", {scan});
  std::uint32_t font = 0, direction = 0;
  // Zeroed so that each buffer is a valid empty string even when nothing is written to it.
  char16_t templ[KX_OCR_TEMPLATE_CHARS] = {}, g[KX_OCR_GROUP_CHARS] = {}, h[KX_OCR_GROUP_CHARS] = {},
           check[KX_OCR_GROUP_CHARS] = {};
  KXGetSetupOCR(kCurrent, &font, templ, g, h, check, &direction);
  Line("OcrFont", {font, direction});
  // An empty text still leaves the space after its name, so a search for the name and a space
  // finds the line. The converted strings live until the call ends, which keeps the c_str pointers
  // valid.
  std::printf("OcrTemplate %s\nOcrGroupG %s\nOcrGroupH %s\nOcrCheckSum %s\n", Text(templ).c_str(), Text(g).c_str(),
              Text(h).c_str(), Text(check).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kxset_library_values CE-PATH\n");
    return 2;
  }
  const std::u16string path = ce::Utf8ToUtf16(argv[1]);
  // The results of connecting and loading are printed, not acted on: the settings follow whatever
  // the numbers are, and the exit code stays 0. A caller that cares reads these two lines.
  std::printf("connect %d\n", KXConnect());
  std::printf("load %d\n", KXLoadConfigFile(path.c_str()));
  Symbologies();
  General();
  KXDisconnect();
  return 0;
}
