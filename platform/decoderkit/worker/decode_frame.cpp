#define ZX_USE_UTF8
#include "decode_frame.h"

// ZBar first: ZXing-C++'s headers define macros named like ZBar's classes.
#include <zbar.h>

#include <ZXing/ReadBarcode.h>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ce::decoderkit {

namespace {

struct FormatPair {
  std::uint32_t ours;
  ZXing::BarcodeFormat theirs;
};
constexpr FormatPair kFormats[] = {
    {kFmtAztec, ZXing::BarcodeFormat::Aztec},         {kFmtCodabar, ZXing::BarcodeFormat::Codabar},
    {kFmtCode39, ZXing::BarcodeFormat::Code39},       {kFmtCode93, ZXing::BarcodeFormat::Code93},
    {kFmtCode128, ZXing::BarcodeFormat::Code128},     {kFmtDataBar, ZXing::BarcodeFormat::DataBar},
    {kFmtDataBarExpanded, ZXing::BarcodeFormat::DataBarExpanded},
    {kFmtDataMatrix, ZXing::BarcodeFormat::DataMatrix}, {kFmtEan8, ZXing::BarcodeFormat::EAN8},
    {kFmtEan13, ZXing::BarcodeFormat::EAN13},         {kFmtItf, ZXing::BarcodeFormat::ITF},
    {kFmtMaxiCode, ZXing::BarcodeFormat::MaxiCode},   {kFmtPdf417, ZXing::BarcodeFormat::PDF417},
    {kFmtQrCode, ZXing::BarcodeFormat::QRCode},       {kFmtUpcA, ZXing::BarcodeFormat::UPCA},
    {kFmtUpcE, ZXing::BarcodeFormat::UPCE},           {kFmtMicroQrCode, ZXing::BarcodeFormat::MicroQRCode},
};

// ZBar's symbologies: the formats that ask for each, the format its symbols
// are given as, and the AIM identifier ZXing-C++ gives such a symbol.
struct ZBarSymbology {
  zbar::zbar_symbol_type_t type;
  std::uint32_t asked_by;
  std::uint32_t format;
  const char* aim;
};
constexpr ZBarSymbology kZBar[] = {
    // A UPC-A symbol is read as an EAN-13 with a leading 0, as ZXing-C++ does
    // when EAN-13 is asked for.
    {zbar::ZBAR_EAN13, kFmtEan13 | kFmtUpcA, kFmtEan13, "]E0"},
    {zbar::ZBAR_EAN8, kFmtEan8, kFmtEan8, "]E4"},
    {zbar::ZBAR_UPCE, kFmtUpcE, kFmtUpcE, "]E0"},
    {zbar::ZBAR_I25, kFmtItf, kFmtItf, "]I0"},
    {zbar::ZBAR_CODE39, kFmtCode39, kFmtCode39, "]A0"},
    {zbar::ZBAR_CODE93, kFmtCode93, kFmtCode93, "]G0"},
    {zbar::ZBAR_CODE128, kFmtCode128, kFmtCode128, "]C0"},
    {zbar::ZBAR_CODABAR, kFmtCodabar, kFmtCodabar, "]F0"},
    {zbar::ZBAR_DATABAR, kFmtDataBar, kFmtDataBar, "]e0"},
    {zbar::ZBAR_DATABAR_EXP, kFmtDataBarExpanded, kFmtDataBarExpanded, "]e0"},
    {zbar::ZBAR_QRCODE, kFmtQrCode, kFmtQrCode, "]Q1"},
};

DecodedContent Content(ZXing::ContentType type) {
  switch (type) {
    case ZXing::ContentType::Text: return DecodedContent::kText;
    case ZXing::ContentType::Binary: return DecodedContent::kBinary;
    case ZXing::ContentType::Mixed: return DecodedContent::kMixed;
    case ZXing::ContentType::GS1: return DecodedContent::kGs1;
    case ZXing::ContentType::ISO15434: return DecodedContent::kIso15434;
    default: return DecodedContent::kOther;
  }
}

// Appends bytes to the reply's data; false when they do not fit.
bool Append(ExchangeArea& area, const void* bytes, std::size_t n, std::uint32_t* at) {
  if (n > kExchangeDataBytes - area.data_used) return false;
  *at = area.data_used;
  std::memcpy(area.data + area.data_used, bytes, n);
  area.data_used += static_cast<std::uint32_t>(n);
  return true;
}

// One symbol into the reply; false when the reply is full.
bool Put(ExchangeArea& area, const ExchangeSymbol& symbol, const std::string& text, const std::string& bytes) {
  if (area.count >= kExchangeMaxSymbols) return false;
  ExchangeSymbol s = symbol;
  const std::uint32_t used = area.data_used;
  if (!Append(area, text.data(), text.size(), &s.text_at) || !Append(area, bytes.data(), bytes.size(), &s.bytes_at)) {
    area.data_used = used;
    return false;
  }
  s.text_length = static_cast<std::uint32_t>(text.size());
  s.bytes_length = static_cast<std::uint32_t>(bytes.size());
  area.symbols[area.count++] = s;
  return true;
}

bool RequestIsValid(const ExchangeArea& area) {
  return area.width > 0 && area.height > 0 && area.width <= kExchangeMaxWidth && area.height <= kExchangeMaxHeight;
}

// GS1 DataBar as ZXing-C++ gives it: the 14 digits of the GTIN without the
// application identifier (01) in front.
std::string DataBarText(const std::string& text) {
  if (text.size() == 16 && text.compare(0, 2, "01") == 0) return text.substr(2);
  return text;
}

bool Mod10Valid(const std::string& digits) {
  int sum = 0, weight = 3;
  for (std::size_t i = digits.size() - 1; i-- > 0;) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    sum += (digits[i] - '0') * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10 == digits.back() - '0';
}

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (int k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

// `bytes` from code page `from` to UTF-8; false when they are not text of it.
bool Convert(const char* from, const std::string& bytes, std::string* out) {
  iconv_t cd = ::iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* o = result.data();
  std::size_t out_left = result.size();
  const bool ok = ::iconv(cd, &in, &in_left, &o, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
  ::iconv_close(cd);
  if (ok) {
    result.resize(result.size() - out_left);
    *out = result;
  }
  return ok;
}

// The text of a QR Code's bytes as ZXing-C++ guesses it: UTF-8 when the
// bytes are UTF-8, else Shift_JIS (the terminal's code page), else Latin-1.
std::string QrText(const std::string& bytes) {
  if (ValidUtf8(bytes)) return bytes;
  std::string text;
  if (Convert("CP932", bytes, &text)) return text;
  Convert("ISO-8859-1", bytes, &text);
  return text;
}

// An element string with GS separators ("01...\x1d3103...") in ZXing-C++'s
// bracketed form, "(01)...(3103)...", for DataBar Expanded and GS1-128.
std::string BracketedGs1(const std::string& raw);

}  // namespace

int DecodeWithZXing(ExchangeArea& area) {
  if (!RequestIsValid(area)) return 0;
  ZXing::BarcodeFormats formats;
  for (const auto& f : kFormats)
    if (area.formats & f.ours) formats |= f.theirs;
  if (formats.empty()) return 0;
  ZXing::DecodeHints hints;
  hints.setFormats(formats);
  hints.setReturnCodabarStartEnd(true);
  hints.setEanAddOnSymbol((area.options & kReadEanAddOns) ? ZXing::EanAddOnSymbol::Read
                                                           : ZXing::EanAddOnSymbol::Ignore);
  if (area.options & kFirstSymbolOnly) hints.setMaxNumberOfSymbols(1);
  const ZXing::ImageView image(area.pixels, static_cast<int>(area.width), static_cast<int>(area.height),
                               ZXing::ImageFormat::Lum);
  int found = 0;
  for (const auto& r : ZXing::ReadBarcodes(image, hints)) {
    if (!r.isValid()) continue;
    ExchangeSymbol s{};
    for (const auto& f : kFormats)
      if (r.format() == f.theirs) s.format = f.ours;
    const std::string id = r.symbologyIdentifier();
    std::memcpy(s.symbology, id.data(), std::min<std::size_t>(id.size(), 3));
    s.content = static_cast<std::uint32_t>(Content(r.contentType()));
    s.has_eci = r.hasECI();
    const auto& p = r.position();
    for (int i = 0; i < 4; ++i) {
      s.corners[2 * i] = p[i].x;
      s.corners[2 * i + 1] = p[i].y;
    }
    const auto& bytes = r.bytes();
    if (!Put(area, s, r.text(), std::string(bytes.begin(), bytes.end()))) break;
    ++found;
  }
  return found;
}

int DecodeWithZBar(ExchangeArea& area) {
  if (!RequestIsValid(area)) return 0;
  zbar::ImageScanner scanner;
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  // QR Code bytes as they are: their text is guessed as ZXing-C++ does.
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  bool any = false;
  for (const auto& z : kZBar) {
    if (area.formats & z.asked_by) {
      scanner.set_config(z.type, zbar::ZBAR_CFG_ENABLE, 1);
      any = true;
    }
  }
  if (!any) return 0;
  zbar::Image image(area.width, area.height, "Y800", area.pixels, std::size_t{area.width} * area.height);
  scanner.scan(image);
  int found = 0;
  for (auto it = image.symbol_begin(); it != image.symbol_end(); ++it) {
    const ZBarSymbology* z = nullptr;
    for (const auto& k : kZBar)
      if (k.type == it->get_type()) z = &k;
    if (!z) continue;
    ExchangeSymbol s{};
    s.format = z->format;
    std::memcpy(s.symbology, z->aim, 3);
    s.content = static_cast<std::uint32_t>(DecodedContent::kText);
    const std::string bytes = it->get_data();
    std::string text = z->type == zbar::ZBAR_QRCODE ? QrText(bytes) : bytes;
    const zbar::Symbol symbol = *it;
    const bool gs1 = (zbar::zbar_symbol_get_modifiers(symbol) & (1u << zbar::ZBAR_MOD_GS1)) != 0;
    switch (z->type) {
      case zbar::ZBAR_EAN13:
        // An EAN-13 with a leading 0 is a UPC-A symbol, given with its 12
        // digits when UPC-A was asked for.
        if ((area.formats & kFmtUpcA) && text.size() == 13 && text[0] == '0') {
          s.format = kFmtUpcA;
          text.erase(0, 1);
        }
        break;
      case zbar::ZBAR_I25:
        // 14 digits with a valid check digit: an ITF-14.
        if (text.size() == 14 && Mod10Valid(text)) s.symbology[2] = '1';
        break;
      case zbar::ZBAR_DATABAR: text = DataBarText(text); break;
      case zbar::ZBAR_DATABAR_EXP:
        text = BracketedGs1(text);
        s.content = static_cast<std::uint32_t>(DecodedContent::kGs1);
        break;
      case zbar::ZBAR_CODE128:
        if (gs1) {
          s.symbology[2] = '1';
          s.content = static_cast<std::uint32_t>(DecodedContent::kGs1);
        }
        break;
      case zbar::ZBAR_QRCODE:
        if (gs1) {
          s.symbology[2] = '3';
          s.content = static_cast<std::uint32_t>(DecodedContent::kGs1);
        }
        break;
      default: break;
    }
    // The symbol's bounds as four corners, clockwise from the top left.
    int left = static_cast<int>(area.width), top = static_cast<int>(area.height), right = 0, bottom = 0;
    for (int i = 0; i < it->get_location_size(); ++i) {
      left = std::min(left, it->get_location_x(i));
      right = std::max(right, it->get_location_x(i));
      top = std::min(top, it->get_location_y(i));
      bottom = std::max(bottom, it->get_location_y(i));
    }
    const int corners[8] = {left, top, right, top, right, bottom, left, bottom};
    std::memcpy(s.corners, corners, sizeof corners);
    if (!Put(area, s, text, bytes)) break;
    ++found;
    if (area.options & kFirstSymbolOnly) break;
  }
  image.set_data(nullptr, 0);
  return found;
}

int DecodeFrame(ExchangeArea& area) {
  area.count = 0;
  area.data_used = 0;
  const int found = DecodeWithZXing(area);
  return found > 0 ? found : DecodeWithZBar(area);
}

namespace {

// Application identifiers whose data has a fixed length, by their first two
// digits, with that length (the others end at a GS or the string's end).
int FixedLength(const std::string& ai2) {
  static const struct {
    const char* ai;
    int length;
  } kFixed[] = {{"00", 18}, {"01", 14}, {"02", 14}, {"03", 14}, {"04", 16}, {"11", 6},  {"12", 6},  {"13", 6},
                {"14", 6},  {"15", 6},  {"16", 6},  {"17", 6},  {"18", 6},  {"19", 6},  {"20", 2},  {"31", 6},
                {"32", 6},  {"33", 6},  {"34", 6},  {"35", 6},  {"36", 6},  {"41", 13}};
  for (const auto& f : kFixed)
    if (ai2 == f.ai) return f.length;
  return -1;
}

// The length of the identifier at the start of `s` (2, 3 or 4 digits).
std::size_t AiLength(const std::string& s) {
  const int two = (s[0] - '0') * 10 + (s[1] - '0');
  if (two <= 22 || two == 30 || two == 37 || two >= 90) return 2;
  if ((two >= 31 && two <= 36) || two == 39 || (two >= 70 && two <= 89)) return 4;
  return 3;
}

std::string BracketedGs1(const std::string& raw) {
  std::string s = raw;
  if (!s.empty() && s[0] == '\x1d') s.erase(0, 1);
  std::string out;
  std::size_t at = 0;
  while (at < s.size()) {
    const std::string rest = s.substr(at);
    if (rest.size() < 2 || !std::all_of(rest.begin(), rest.begin() + 2, ::isdigit)) return raw;
    const std::size_t ai_length = std::min(AiLength(rest), rest.size());
    const std::string ai = rest.substr(0, ai_length);
    const int fixed = FixedLength(rest.substr(0, 2));
    std::size_t data_end;
    if (fixed > 0) {
      data_end = std::min(rest.size(), ai_length + static_cast<std::size_t>(fixed));
    } else {
      data_end = rest.find('\x1d');
      if (data_end == std::string::npos) data_end = rest.size();
    }
    out += "(" + ai + ")" + rest.substr(ai_length, data_end - ai_length);
    at += data_end;
    if (at < s.size() && s[at] == '\x1d') ++at;
  }
  return out;
}

}  // namespace

}  // namespace ce::decoderkit
