/*
 * Turns what the decoder found into reads the kit can deliver, as the settings demand. Before
 * decoding, the settings are folded into format bits and an add-on flag. Afterwards AcceptedReads
 * sends each symbol through ApplySettings, which names its symbology, runs that symbology's rule,
 * caps the message, fills in letters and bounds and applies the centering window; duplicates are
 * then merged and the rest sorted. A rule answers nullopt to refuse a symbol and leaves id,
 * letters and bounds to ApplySettings. No state is kept between calls, so results depend on the
 * arguments alone.
 */
#include "kit_symbologies.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "ce/text.h"
#include "kit_text.h"

namespace ce::decoderkit {

namespace {

struct Letters {
  int id;
  char kit, aim;
};
// Kit code letter and AIM letter of each symbology, a row for each
// SymbologyId in its order (checked below).
constexpr Letters kLetters[] = {
    {kAztec, 'z', 'z'},
    {kAztecMesa, 'Z', 'z'},
    {kCodabar, 'a', 'F'},
    {kCode11, 'h', 'H'},
    {kCode128, 'j', 'C'},
    {kCode39, 'b', 'A'},
    {kCode49, 'l', 'T'},
    {kCode93, 'i', 'G'},
    {kComposite, 'y', 'e'},
    {kDataMatrix, 'w', 'd'},
    {kEan8, 'd', 'E'},
    {kEan13, 'd', 'E'},
    {kInt25, 'e', 'I'},
    {kMaxicode, 'x', 'U'},
    {kMicroPdf, 'R', 'L'},
    {kOcr, 'O', 'o'},
    {kPdf417, 'r', 'L'},
    {kPostnet, 'P', 'X'},
    {kQr, 's', 'Q'},
    {kRss, 'y', 'e'},
    {kUpcA, 'c', 'E'},
    {kUpcE0, 'c', 'E'},
    {kUpcE1, 'c', 'E'},
    {kIsbt, 'j', 'C'},
    {kBritishPost, 'B', 'X'},
    {kCanadianPost, 'C', 'X'},
    {kAustralianPost, 'A', 'X'},
    {kIata, 'f', 'R'},
    {kCodablock, 'q', 'O'},
    {kJapanesePost, 'J', 'X'},
    {kPlanet, 'L', 'X'},
    {kDutchPost, 'K', 'X'},
    {kMsi, 'g', 'M'},
    {kTlCode39, 'T', 'L'},
};
// Needed beside the order check, which stops at kSymbologyCount and would not notice a surplus row
// at the end.
static_assert(std::size(kLetters) == kSymbologyCount);
// Runs at compile time. KitLetterOf and AimLetterOf index the table by id without comparing the
// row's own id, so a misplaced row would give a symbology another one's letters.
constexpr bool RowsInIdOrder() {
  for (int i = 0; i < kSymbologyCount; ++i)
    if (kLetters[i].id != i) return false;
  return true;
}
static_assert(RowsInIdOrder(), "each row of kLetters sits at its symbology's number");

// The symbologies the decoder reads, and the formats that stand for them.
struct FormatOf {
  int id;
  std::uint32_t formats;
};
// Rows may share formats, since FormatsFor ORs them together. Enabling UPC-A alone therefore also
// asks for EAN-13, and true EAN-13 symbols that turn up are refused later by their own enable
// flag. UPC-E0 and UPC-E1 have one format between them and are told apart by the first digit. A
// symbology without a row adds nothing to the request.
constexpr FormatOf kReadable[] = {
    {kAztec, kFmtAztec},
    {kCodabar, kFmtCodabar},
    {kCode128, kFmtCode128},
    {kCode39, kFmtCode39},
    {kCode93, kFmtCode93},
    {kDataMatrix, kFmtDataMatrix},
    {kEan8, kFmtEan8},
    {kEan13, kFmtEan13 | kFmtUpcA},  // a UPC-A symbol is an EAN-13 with a leading 0
    {kInt25, kFmtItf},
    {kMaxicode, kFmtMaxiCode},
    {kPdf417, kFmtPdf417},
    {kQr, kFmtQrCode | kFmtMicroQrCode},
    {kRss, kFmtDataBar | kFmtDataBarExpanded},
    {kUpcA, kFmtUpcA | kFmtEan13},
    {kUpcE0, kFmtUpcE},
    {kUpcE1, kFmtUpcE},
};

// An empty string is refused, so a caller that gets true may take off the last character.
bool IsDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects `main` without its add-on, because the EAN-13 case tests for exactly 13 characters:
// "0012345678905" becomes kUpcA, while "4901234567894" stays kEan13. Answers -1 for a format with
// no case here, which ApplySettings takes as a refusal.
int SymbologyOf(const DecodedSymbol& s, const std::string& main) {
  switch (s.format) {
    case kFmtAztec: return kAztec;
    case kFmtCodabar: return kCodabar;
    case kFmtCode39: return kCode39;
    case kFmtCode93: return kCode93;
    case kFmtCode128: return kCode128;
    case kFmtDataBar:
    case kFmtDataBarExpanded: return kRss;
    case kFmtDataMatrix: return kDataMatrix;
    case kFmtEan8: return kEan8;
    case kFmtEan13: return main.size() == 13 && main[0] == '0' ? kUpcA : kEan13;
    case kFmtItf: return kInt25;
    case kFmtMaxiCode: return kMaxicode;
    case kFmtPdf417: return kPdf417;
    case kFmtQrCode:
    case kFmtMicroQrCode: return kQr;
    case kFmtUpcA: return kUpcA;
    case kFmtUpcE: return !main.empty() && main[0] == '1' ? kUpcE1 : kUpcE0;
    default: return -1;
  }
}

// Both limits are inclusive. Callers pass the length after a dropped check character is gone and
// before start/stop characters are added.
bool LengthOk(const SymbologySetup& s, int id, std::size_t length) {
  if (!HasLengths(id)) return true;
  return length >= s.min && length <= s.max;
}

// The message of a two-dimensional symbol in code page 932: its text where
// every character has a 932 form, else its bytes as they are.
std::string MatrixMessage(const DecodedSymbol& s) {
  if (s.content == DecodedContent::kBinary) return s.bytes;
  if (auto cp932 = Utf8ToCp932(s.text)) return *cp932;
  return s.bytes;
}

// Maxicode modes 2 and 3 carry a structured carrier message: postal code,
// country code and class of service after the "[)>RS01GSyy" header.
std::optional<std::string> MaxicodeCarrierMessage(const std::string& text) {
  // The literal is in two pieces because a hex escape takes every hex digit that follows; joined,
  // "\x1e01" would be read as one character.
  static const char kHeader[] = "[)>\x1e" "01\x1d";
  // sizeof counts the terminating zero, so the header is 7 characters and the text needs at least
  // 10: header, two version digits and one more.
  if (text.compare(0, sizeof kHeader - 1, kHeader) != 0 || text.size() < sizeof kHeader + 2) return std::nullopt;
  std::size_t at = sizeof kHeader - 1 + 2;  // the two version digits
  std::string out;
  for (int field = 0; field < 3; ++field) {
    // Each of the three fields must end in a GS, the last one too; otherwise there is no carrier
    // message and the caller keeps the whole text. After the header and "96",
    // "123456789<GS>840<GS>001<GS>..." gives "123456789<GS>840<GS>001".
    const std::size_t end = text.find('\x1d', at);
    if (end == std::string::npos) return std::nullopt;
    if (field) out += '\x1d';
    out += text.substr(at, end - at);
    at = end + 1;
  }
  return out;
}

// The add-on of an EAN/UPC read (ZXing joins it with a blank).
void SplitAddon(const std::string& text, std::string* main, std::string* addon) {
  // "4901234567894 12" splits into "4901234567894" and "12"; without a blank the whole text is
  // `main` and the add-on is empty.
  const auto blank = text.find(' ');
  *main = text.substr(0, blank);
  *addon = blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

// EAN-8 and EAN-13 use the same option indexes, each in its own setup; UPC-A and the two UPC-E
// kinds have their own indexes. The minimum and maximum lengths play no part here.
std::optional<KitRead> EanUpc(int id, std::string main, std::string addon, const SymbologySetup& setup) {
  const bool upce = id == kUpcE0 || id == kUpcE1;
  const auto& o = setup.option;
  const u32 request = upce ? o[opt::kUpcERequestAddon] : id == kUpcA ? o[opt::kUpcARequestAddon] : o[opt::kEanRequestAddon];
  const u32 separate =
      upce ? o[opt::kUpcESeparateAddon] : id == kUpcA ? o[opt::kUpcASeparateAddon] : o[opt::kEanSeparateAddon];
  const u32 append2 = upce ? o[opt::kUpcEAppend2] : id == kUpcA ? o[opt::kUpcAAppend2] : o[opt::kEanAppend2];
  const u32 append5 = upce ? o[opt::kUpcEAppend5] : id == kUpcA ? o[opt::kUpcAAppend5] : o[opt::kEanAppend5];
  // An add-on whose length is not switched on is dropped before the request is tested, so a
  // required add-on of an unwanted length refuses the symbol instead of passing without it.
  if (!((addon.size() == 2 && append2) || (addon.size() == 5 && append5))) addon.clear();
  if (request && addon.empty()) return std::nullopt;
  if (!IsDigits(main)) return std::nullopt;
  bool check = true, system = true;
  if (id == kUpcA) {
    // Leaves the 12 digits of UPC-A, so that the system number is the first digit for the trimming
    // below: "0012345678905" becomes "012345678905".
    if (main.size() == 13) main.erase(0, 1);  // read as EAN-13
    check = o[opt::kUpcAOutputCheck];
    system = o[opt::kUpcASystemNumber];
  } else if (upce) {
    // Expansion must come before the trimming below, as ExpandUpcE needs all 8 digits and returns
    // anything else unchanged.
    if (o[opt::kUpcEExpand]) main = ExpandUpcE(main);
    check = o[opt::kUpcEOutputCheck];
    system = o[opt::kUpcESystemNumber];
  } else {
    check = o[opt::kEanOutputCheck];
  }
  // The check digit goes from the back and the system number from the front. "012345678905" with
  // both switched off is delivered as "1234567890".
  if (!check) main.pop_back();
  if (!system && (id == kUpcA || upce)) main.erase(0, 1);
  KitRead r;
  r.message = main + (addon.empty() ? "" : separate ? " " : "") + addon;
  // An add-on decides the modifier first, so an EAN-8 with one gets '3' and not '4'.
  r.aim_modifier = !addon.empty() ? '3' : id == kEan8 ? '4' : '0';
  return r;
}

// The order matters: the check character is verified and dropped on the raw characters, then pairs
// are converted to full ASCII, then the length is tested, and the asterisks come last so that they
// are not counted.
std::optional<KitRead> Code39(std::string data, const SymbologySetup& setup) {
  const auto& o = setup.option;
  char modifier = '0';
  if (o[opt::kCode39ReadCheck]) {
    // Two characters are the least that leave data once the check character is taken off.
    if (data.size() < 2 || !Code39CheckValid(data)) return std::nullopt;
    if (!o[opt::kCode39OutputCheck]) data.pop_back();
    modifier = o[opt::kCode39OutputCheck] ? '1' : '3';
  }
  if (o[opt::kCode39FullAscii]) {
    if (auto full = Code39FullAscii(data)) {
      // The modifier rises by 4 only when conversion changed the data: with no check, "AB" keeps
      // '0' and "+A", delivered as "a", gets '4'. With the check on, '1' becomes '5' and '3'
      // becomes '7'. Data that is not valid full ASCII goes on as read.
      if (*full != data) modifier = static_cast<char>(modifier + 4);
      data = *full;
    }
  }
  if (!LengthOk(setup, kCode39, data.size())) return std::nullopt;
  KitRead r;
  r.message = o[opt::kStartStop] ? "*" + data + "*" : data;
  r.aim_modifier = modifier;
  return r;
}

std::optional<KitRead> Codabar(const std::string& text, const SymbologySetup& setup) {
  if (text.size() < 3) return std::nullopt;
  const auto& o = setup.option;
  // The first and last characters are taken as start and stop, which is why fewer than three
  // characters are refused above.
  std::string data = text.substr(1, text.size() - 2);
  char modifier = '0';
  if (o[opt::kCodabarReadCheck]) {
    // The check covers the start and stop characters as well, so it is given `text` and not
    // `data`.
    if (data.size() < 2 || !CodabarCheckValid(text)) return std::nullopt;
    if (!o[opt::kCodabarOutputCheck]) data.pop_back();
    modifier = o[opt::kCodabarOutputCheck] ? '2' : '4';
  }
  if (!LengthOk(setup, kCodabar, data.size())) return std::nullopt;
  KitRead r;
  r.message = o[opt::kStartStop] ? text.front() + data + text.back() : data;
  r.aim_modifier = modifier;
  return r;
}

std::optional<KitRead> Interleaved(std::string data, const SymbologySetup& setup) {
  const auto& o = setup.option;
  char modifier = '0';
  if (o[opt::kInt25ReadCheck]) {
    // Mod10CheckValid demands at least two digits, so dropping the check digit leaves one or more.
    // The length is tested after that: 14 digits with the check digit dropped count as 13.
    if (!Mod10CheckValid(data)) return std::nullopt;
    if (!o[opt::kInt25OutputCheck]) data.pop_back();
    modifier = o[opt::kInt25OutputCheck] ? '1' : '3';
  }
  if (!LengthOk(setup, kInt25, data.size())) return std::nullopt;
  KitRead r;
  r.message = data;
  r.aim_modifier = modifier;
  return r;
}

}  // namespace

// An id out of range, such as the -1 of a fresh KitRead, gives 0 instead of indexing outside the
// table.
char KitLetterOf(int id) { return id >= 0 && id < kSymbologyCount ? kLetters[id].kit : 0; }
char AimLetterOf(int id) { return id >= 0 && id < kSymbologyCount ? kLetters[id].aim : 0; }

std::uint32_t FormatsFor(const KitSettings& settings) {
  std::uint32_t formats = 0;
  for (const auto& f : kReadable)
    if (settings.symbology[f.id].enable) formats |= f.formats;
  return formats;
}

std::uint32_t DecodeOptionsFor(const KitSettings& settings) {
  const auto& s = settings.symbology;
  // One enabled symbology that appends either add-on length is enough to set the flag for the
  // whole request. Others may then come back with add-ons they do not want, which EanUpc removes.
  auto wants = [&](int id, int a2, int a5) { return s[id].enable && (s[id].option[a2] || s[id].option[a5]); };
  const bool addons = wants(kEan8, opt::kEanAppend2, opt::kEanAppend5) ||
                      wants(kEan13, opt::kEanAppend2, opt::kEanAppend5) ||
                      wants(kUpcA, opt::kUpcAAppend2, opt::kUpcAAppend5) ||
                      wants(kUpcE0, opt::kUpcEAppend2, opt::kUpcEAppend5) ||
                      wants(kUpcE1, opt::kUpcEAppend2, opt::kUpcEAppend5);
  return addons ? kReadEanAddOns : 0;
}

std::optional<KitRead> ApplySettings(const DecodedSymbol& s, const KitSettings& settings) {
  std::string main, addon;
  // The split is made for every symbol, but a blank may be ordinary data elsewhere, so the rules
  // outside EAN/UPC are given the full `s.text`.
  SplitAddon(s.text, &main, &addon);
  const int id = SymbologyOf(s, main);
  if (id < 0 || !settings.symbology[id].enable) return std::nullopt;
  const SymbologySetup& setup = settings.symbology[id];
  std::optional<KitRead> r;
  switch (id) {
    case kEan8:
    case kEan13:
    case kUpcA:
    case kUpcE0:
    case kUpcE1:
      r = EanUpc(id, main, addon, setup);
      break;
    case kCode39: r = Code39(s.text, setup); break;
    case kCodabar: r = Codabar(s.text, setup); break;
    case kInt25: r = Interleaved(s.text, setup); break;
    case kRss: {
      // A plain DataBar of 14 bare digits gets the "01" identifier put in front: "04901234567894"
      // becomes "0104901234567894". Other text goes through the bracket conversion. The length
      // limits apply to the result, identifiers included.
      std::string data = s.format == kFmtDataBar && s.text.size() == 14 && IsDigits(s.text)
                             ? "01" + s.text
                             : Gs1FromBracketed(s.text);
      if (LengthOk(setup, id, data.size())) r = KitRead{id, data};
      break;
    }
    case kMaxicode: {
      std::string data = MatrixMessage(s);
      if (setup.option[opt::kMaxicodeCarrierOnly])
        if (auto carrier = MaxicodeCarrierMessage(data)) data = *carrier;
      if (LengthOk(setup, id, data.size())) r = KitRead{id, data};
      break;
    }
    default: {
      std::string data = MatrixMessage(s);
      if (LengthOk(setup, id, data.size())) r = KitRead{id, data};
      break;
    }
  }
  if (!r) return std::nullopt;
  r->id = id;
  // The cap comes after the length tests, so they see the uncut message.
  r->message = CapCp932(std::move(r->message), kMaxMessageBytes);
  r->code_letter = KitLetterOf(id);
  // The AIM letter and modifier come from the decoder, unless the kit's own
  // options changed what the modifier tells.
  const bool decoder_id = s.symbology.size() == 3 && s.symbology[0] == ']';
  r->aim_letter = decoder_id ? s.symbology[1] : AimLetterOf(id);
  // The EAN/UPC, Code 39, Codabar and Interleaved rules set a digit character, and even '0' is
  // non-zero, so theirs is kept. The other cases leave 0 and take the decoder's: "]d2" gives
  // letter 'd' and modifier '2'.
  if (!r->aim_modifier) r->aim_modifier = decoder_id ? s.symbology[2] : '0';
  // Corners are x,y pairs in any order or rotation; their extremes give the upright box around the
  // symbol.
  int xs[4], ys[4];
  for (int i = 0; i < 4; ++i) xs[i] = s.corners[2 * i], ys[i] = s.corners[2 * i + 1];
  r->left = *std::min_element(xs, xs + 4);
  r->right = *std::max_element(xs, xs + 4);
  r->top = *std::min_element(ys, ys + 4);
  r->bottom = *std::max_element(ys, ys + 4);
  if (settings.centering_enable) {
    const auto& w = settings.window;
    // A symbol that merely touches the window passes: with a left edge of 100, a right bound of 99
    // is refused and 100 is let through.
    if (r->right < static_cast<int>(w.left) || r->left > static_cast<int>(w.right) ||
        r->bottom < static_cast<int>(w.top) || r->top > static_cast<int>(w.bottom))
      return std::nullopt;
  }
  return r;
}

std::vector<KitRead> AcceptedReads(const std::vector<DecodedSymbol>& symbols, const KitSettings& settings) {
  std::vector<KitRead> reads;
  for (const auto& s : symbols) {
    auto r = ApplySettings(s, settings);
    if (!r) continue;
    // The same symbol found with and without its add-on, or on more than
    // one line: keep the longer message of two overlapping reads.
    bool merged = false;
    for (auto& k : reads) {
      // Overlap alone is not enough: the id must match and one message must begin with the other,
      // as "4901234567894" and "4901234567894 12" do. Equal messages at separate places in the
      // frame stay separate reads.
      const bool overlap = !(r->right < k.left || r->left > k.right || r->bottom < k.top || r->top > k.bottom);
      if (overlap && k.id == r->id &&
          (k.message.compare(0, r->message.size(), r->message) == 0 ||
           r->message.compare(0, k.message.size(), k.message) == 0)) {
        if (r->message.size() > k.message.size()) k = *r;
        merged = true;
        break;
      }
    }
    if (!merged) reads.push_back(std::move(*r));
  }
  std::stable_sort(reads.begin(), reads.end(), [](const KitRead& a, const KitRead& b) {
    // Rows first: symbols whose vertical spans overlap share a row.
    const bool same_row = !(a.bottom < b.top || b.bottom < a.top);
    if (!same_row) return a.top < b.top;
    return a.left < b.left;
  });
  return reads;
}

// Answers a pointer into `reads`, valid while that vector is unchanged, or null when it is empty.
// Squared distances order the same as real ones, and a tie keeps the earlier read.
const KitRead* NearestCentre(const std::vector<KitRead>& reads, int frame_width, int frame_height) {
  const KitRead* best = nullptr;
  double best_d = 0;
  for (const auto& r : reads) {
    const double dx = (r.left + r.right) / 2.0 - frame_width / 2.0;
    const double dy = (r.top + r.bottom) / 2.0 - frame_height / 2.0;
    const double d = dx * dx + dy * dy;
    if (!best || d < best_d) best = &r, best_d = d;
  }
  return best;
}

// The values of all characters but the last are summed, and the sum modulo 43 picks the expected
// last one. "CODE39W" passes: 12+24+13+14+3+9 = 75, 75 % 43 = 32, which is 'W'.
bool Code39CheckValid(const std::string& data) {
  static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
  int sum = 0;
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    const char* p = std::strchr(kChars, data[i]);
    // strchr also finds the terminating zero, so a zero byte in the data has to be refused
    // separately.
    if (!p || !data[i]) return false;
    sum += static_cast<int>(p - kChars);
  }
  return !data.empty() && data.back() == kChars[sum % 43];
}

std::optional<std::string> Code39FullAscii(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c != '$' && c != '%' && c != '/' && c != '+') {
      out += c;
      continue;
    }
    // A shift character at the end, or one not followed by a capital letter, fails the whole
    // conversion; no partly converted text is returned.
    if (i + 1 >= data.size()) return std::nullopt;
    const char n = data[++i];
    if (n < 'A' || n > 'Z') return std::nullopt;
    switch (c) {
      case '$': out += static_cast<char>(n - 'A' + 1); break;
      case '+': out += static_cast<char>(n - 'A' + 'a'); break;
      case '/':
        // A to O map onto '!' to '/' in ASCII order, so "/C" gives '#'; of the remaining letters
        // just Z has a meaning.
        if (n <= 'O') out += static_cast<char>(n - 'A' + '!');
        else if (n == 'Z') out += ':';
        else return std::nullopt;
        break;
      case '%': {
        static const char kPercent[] = "\x1b\x1c\x1d\x1e\x1f;<=>?[\\]^_{|}~\x7f";
        // A to T index the twenty characters above, so "%F", index 5, gives ';'. U appends a real
        // zero byte, so the result must be handled by its size and not as a C string.
        if (n <= 'T') out += kPercent[n - 'A'];
        else if (n == 'U') out += '\0';
        else if (n == 'V') out += '@';
        else if (n == 'W') out += '`';
        else out += '\x7f';
        break;
      }
    }
  }
  return out;
}

bool CodabarCheckValid(const std::string& s) {
  static const char kChars[] = "0123456789-$:/.+ABCD";
  int sum = 0;
  for (char c : s) {
    char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // The alternative start/stop letters T, N, * and E count as A, B, C and D. This is for the sum
    // alone; Codabar delivers the characters as they were read.
    if (u == 'T') u = 'A';
    if (u == 'N') u = 'B';
    if (u == '*') u = 'C';
    if (u == 'E') u = 'D';
    const char* p = std::strchr(kChars, u);
    if (!p || !u) return false;
    sum += static_cast<int>(p - kChars);
  }
  // Start and stop are part of the sum: "A1239B" is 16+1+2+3+9+17 = 48, a multiple of 16, and
  // passes.
  return sum % 16 == 0;
}

bool Mod10CheckValid(const std::string& digits) {
  if (digits.size() < 2 || !IsDigits(digits)) return false;
  int sum = 0;
  int weight = 3;
  // Starts at the digit next to the check digit with weight 3 and alternates 3 and 1 leftwards, so
  // the weights do not depend on the length. "12345670" sums to 60 and needs a check digit of 0;
  // the outer % 10 turns the 10 into that 0.
  for (std::size_t i = digits.size() - 1; i-- > 0;) {
    sum += (digits[i] - '0') * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10 == digits.back() - '0';
}

std::string ExpandUpcE(const std::string& e) {
  if (e.size() != 8 || !IsDigits(e)) return e;
  const std::string d = e.substr(1, 6);
  std::string body;
  // The last of the six digits tells where zeros were left out; each case rebuilds ten digits.
  // "04252614" ends its six in 1 and gives "042100005264"; "01234565" takes the default and gives
  // "012345000065". The system and check digits are carried over as they are.
  switch (d[5]) {
    case '0':
    case '1':
    case '2': body = d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3); break;
    case '3': body = d.substr(0, 3) + "00000" + d.substr(3, 2); break;
    case '4': body = d.substr(0, 4) + "00000" + d[4]; break;
    default: body = d.substr(0, 5) + "0000" + d[5]; break;
  }
  return e[0] + body + e[7];
}

// Text that does not start with a bracket, or has one left unclosed, comes back unchanged.
// "(01)04901234567894(10)AB(21)7" becomes "010490123456789410AB<GS>217": no separator after the
// fixed-length 01, one after 10, none at the end.
std::string Gs1FromBracketed(const std::string& text) {
  if (text.empty() || text[0] != '(') return text;
  // Application identifiers whose data has a fixed length (by their first two
  // digits) need no separator after them.
  static const char* const kFixed[] = {"00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16",
                                       "17", "18", "19", "20", "31", "32", "33", "34", "35", "36", "41"};
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '(') return text;
    const std::size_t close = text.find(')', at);
    if (close == std::string::npos) return text;
    const std::string ai = text.substr(at + 1, close - at - 1);
    std::size_t next = text.find('(', close);
    if (next == std::string::npos) next = text.size();
    out += ai + text.substr(close + 1, next - close - 1);
    const bool fixed = std::any_of(std::begin(kFixed), std::end(kFixed),
                                   [&](const char* f) { return ai.compare(0, 2, f) == 0; });
    if (next < text.size() && !fixed) out += '\x1d';
    at = next;
  }
  return out;
}

std::string CapCp932(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  text.resize(Cp932WholeCharacters(text, limit).size());
  return text;
}

}  // namespace ce::decoderkit
