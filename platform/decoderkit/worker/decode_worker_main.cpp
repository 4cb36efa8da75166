// oemDecodeWorker: the decoder kit's decoding worker. It runs as a child of
// the process that uses the kit, maps the exchange area it inherits on fd 3
// and serves jobs that arrive on the socket on fd 4, one at a time, until the
// socket closes. Decoding is ZXing-C++'s; if it ever takes this process down,
// only this process goes.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "decode_exchange.h"

namespace {

using namespace ce::decoderkit;

constexpr int kAreaFd = 3;
constexpr int kSocketFd = 4;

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

void Decode(ExchangeArea& area) {
  area.count = 0;
  area.data_used = 0;
  if (area.width == 0 || area.height == 0 || area.width > kExchangeMaxWidth || area.height > kExchangeMaxHeight)
    return;
  ZXing::BarcodeFormats formats;
  for (const auto& f : kFormats)
    if (area.formats & f.ours) formats |= f.theirs;
  if (formats.empty()) return;
  ZXing::DecodeHints hints;
  hints.setFormats(formats);
  hints.setReturnCodabarStartEnd(true);
  hints.setEanAddOnSymbol((area.options & kReadEanAddOns) ? ZXing::EanAddOnSymbol::Read
                                                           : ZXing::EanAddOnSymbol::Ignore);
  if (area.options & kFirstSymbolOnly) hints.setMaxNumberOfSymbols(1);
  const ZXing::ImageView image(area.pixels, static_cast<int>(area.width), static_cast<int>(area.height),
                               ZXing::ImageFormat::Lum);
  for (const auto& r : ZXing::ReadBarcodes(image, hints)) {
    if (!r.isValid() || area.count >= kExchangeMaxSymbols) continue;
    ExchangeSymbol& s = area.symbols[area.count];
    std::memset(&s, 0, sizeof s);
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
    const std::string text = r.text();
    const auto& bytes = r.bytes();
    if (!Append(area, text.data(), text.size(), &s.text_at) ||
        !Append(area, bytes.data(), bytes.size(), &s.bytes_at))
      break;
    s.text_length = static_cast<std::uint32_t>(text.size());
    s.bytes_length = static_cast<std::uint32_t>(bytes.size());
    ++area.count;
  }
}

bool ReadJob(std::uint32_t* job) {
  std::size_t got = 0;
  while (got < sizeof *job) {
    const ssize_t n = ::read(kSocketFd, reinterpret_cast<char*>(job) + got, sizeof *job - got);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  void* view = ::mmap(nullptr, sizeof(ExchangeArea), PROT_READ | PROT_WRITE, MAP_SHARED, kAreaFd, 0);
  if (view == MAP_FAILED) return 2;
  auto& area = *static_cast<ExchangeArea*>(view);
  if (area.magic != kExchangeMagic) return 2;
  std::uint32_t job = 0;
  while (ReadJob(&job)) {
    Decode(area);
    area.replied_job = job;
    if (::send(kSocketFd, &job, sizeof job, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof job)) break;
  }
  return 0;
}
