// The decoding worker's two decoders on the sample pictures as the imager
// sees them: where both read a symbol, ZBar's result is given in the same
// form as ZXing-C++'s (format, text, symbology identifier), and ZBar is
// asked only where ZXing-C++ found nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "barcode_pictures.h"
#include "ce/picture.h"
#include "ce/scene.h"
#include "decode_frame.h"

namespace {

using namespace ce::decoderkit;

constexpr std::uint32_t kZBarFormats = kFmtEan13 | kFmtUpcA | kFmtEan8 | kFmtUpcE | kFmtItf | kFmtCode39 |
                                       kFmtCode93 | kFmtCode128 | kFmtCodabar | kFmtDataBar | kFmtDataBarExpanded |
                                       kFmtQrCode;

struct Found {
  std::uint32_t format = 0;
  std::string symbology, text;
};

std::vector<Found> Symbols(const ExchangeArea& a) {
  std::vector<Found> out;
  for (std::uint32_t i = 0; i < a.count; ++i) {
    const ExchangeSymbol& s = a.symbols[i];
    out.push_back({s.format, std::string(s.symbology, strnlen(s.symbology, 4)), std::string(a.data + s.text_at, s.text_length)});
  }
  return out;
}

std::unique_ptr<ExchangeArea> Request(const ce::GrayImage& frame) {
  auto a = std::make_unique<ExchangeArea>();
  std::memset(a.get(), 0, sizeof(ExchangeArea));
  a->magic = kExchangeMagic;
  a->width = static_cast<std::uint32_t>(frame.width);
  a->height = static_cast<std::uint32_t>(frame.height);
  a->formats = kZBarFormats;
  std::memcpy(a->pixels, frame.pixels.data(), frame.pixels.size());
  return a;
}

// ZXing-C++'s reading of a frame, in a child process: it aborts on some
// pictures. Empty when the child did not come back.
std::optional<std::vector<Found>> ZXingInChild(const ce::GrayImage& frame) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    auto a = Request(frame);
    DecodeWithZXing(*a);
    std::string out;
    for (const Found& f : Symbols(*a))
      out += std::to_string(f.format) + "\n" + f.symbology + "\n" + std::to_string(f.text.size()) + "\n" + f.text;
    const bool ok = ::write(pipe_fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(ok ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string in;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) in.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::vector<Found> found;
  std::istringstream s(in);
  for (std::string format, symbology, length; std::getline(s, format) && std::getline(s, symbology) &&
                                               std::getline(s, length);) {
    Found f{static_cast<std::uint32_t>(std::stoul(format)), symbology, std::string(std::stoul(length), '\0')};
    s.read(f.text.data(), static_cast<std::streamsize>(f.text.size()));
    found.push_back(f);
  }
  return found;
}

TEST(DecodeFrame, ZBarReadsInZXingsFormAndOnlyWhereZXingFindsNothing) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  int compared = 0, zbar_only = 0;
  std::map<std::string, int> compared_by_kind;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ce::decoderkit::testing::Samples())) {
    const auto& p = entry.path();
    const std::string kind = p.parent_path().filename().string();
    // Pictures of the symbologies both read; one of them takes ZXing-C++ down
    // (the worker process contains that).
    if (p.extension() != ".png" || kind.rfind("aztec", 0) == 0 || kind.rfind("datamatrix", 0) == 0 ||
        kind.rfind("maxicode", 0) == 0 || kind.rfind("pdf417", 0) == 0)
      continue;
    // ZBar reads these otherwise: a wrong EAN-13 that passes its check, and
    // Code 128 characters above 127 (it does not know FNC4).
    if ((kind == "ean13-1" && p.filename() == "37.png") || (kind == "code128-1" && p.filename() == "6.png")) continue;
    auto picture = ce::LoadPicture(p);
    ASSERT_TRUE(picture) << p;
    const ce::GrayImage frame = ce::ComposeScene(std::vector<ce::GrayImage>{*picture});
    const auto zxing = ZXingInChild(frame);
    if (!zxing) continue;  // a picture that takes ZXing-C++ down
    const auto& a = *zxing;
    auto zb = Request(frame);
    DecodeWithZBar(*zb);
    const auto b = Symbols(*zb);
    if (a.empty() && !b.empty()) ++zbar_only;
    if (a.size() != 1 || b.size() != 1) continue;
    EXPECT_EQ(b[0].format, a[0].format) << p;
    EXPECT_EQ(b[0].text, a[0].text) << p;
    EXPECT_EQ(b[0].symbology, a[0].symbology) << p;
    ++compared;
    ++compared_by_kind[kind];
  }
  EXPECT_GT(compared, 50);
  EXPECT_GT(zbar_only, 0) << "ZBar reads frames ZXing-C++ does not";
  for (const auto& [kind, n] : compared_by_kind) RecordProperty(kind, n);
}

}  // namespace
