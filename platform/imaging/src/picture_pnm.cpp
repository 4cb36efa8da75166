/*
 * Reads binary and plain-text PGM pictures into 8-bit gray and writes the binary kind. One cursor
 * walks the header, and its position then marks where binary samples begin; in a text picture the
 * same cursor goes on to read the samples themselves. Samples are scaled from the file's maximum
 * value to 0..255. What EncodePgm writes has a maximum of 255, so it reads back through the plain
 * copy.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ce/picture.h"

namespace ce {

namespace {

// Reads the header numbers of a PGM: blanks and '#' comments between them.
class PnmHeader {
 public:
  // Starts past the two signature bytes, which the caller must have checked.
  explicit PnmHeader(std::span<const std::uint8_t> bytes) : bytes_(bytes), pos_(2) {}

  std::optional<long> Number() {
    SkipBlanks();
    long value = 0;
    std::size_t digits = 0;
    while (pos_ < bytes_.size() && std::isdigit(bytes_[pos_])) {
      // Tested before the next digit goes in, so value stays at or below 1000000009 and fits even
      // a 32-bit long.
      if (value > 100000000) return std::nullopt;
      value = value * 10 + (bytes_[pos_++] - '0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
  }
  std::size_t Pos() const { return pos_; }
  void Skip(std::size_t n) { pos_ += n; }
  void SkipBlanks() {
    while (pos_ < bytes_.size()) {
      if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
      } else if (std::isspace(bytes_[pos_])) {
        ++pos_;
      } else {
        break;
      }
    }
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_;
};

}  // namespace

std::optional<GrayImage> DecodePgm(std::span<const std::uint8_t> bytes, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<GrayImage> {
    if (error) *error = std::string("PGM: ") + why;
    return std::nullopt;
  };
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '2')) return fail("bad signature");
  const bool binary = bytes[1] == '5';
  PnmHeader header(bytes);
  auto w = header.Number();
  auto h = header.Number();
  auto maxval = header.Number();
  if (!w || !h || !maxval) return fail("bad header");
  if (!PictureSizeAllowed(*w, *h)) return fail("picture too large or empty");
  if (*maxval < 1 || *maxval > 65535) return fail("bad maximum value");
  GrayImage out(static_cast<int>(*w), static_cast<int>(*h));
  const std::size_t count = out.pixels.size();
  // Adding half the maximum rounds to nearest: with a maximum of 4, a 2 becomes (510 + 2) / 4 =
  // 128.
  auto scale = [&](long v) { return static_cast<std::uint8_t>((v * 255 + *maxval / 2) / *maxval); };
  if (binary) {
    header.Skip(1);  // exactly one blank after the maximum value
    const std::size_t per = *maxval > 255 ? 2 : 1;
    // The skip may have moved past the end, so the position is tested before the subtraction,
    // which would otherwise wrap.
    if (header.Pos() > bytes.size() || bytes.size() - header.Pos() < count * per) return fail("pixel data cut short");
    const std::uint8_t* p = bytes.data() + header.Pos();
    if (*maxval == 255) {
      std::copy(p, p + count, out.pixels.begin());
      return out;
    }
    for (std::size_t i = 0; i < count; ++i) {
      // Two-byte samples have the high byte first.
      const long v = per == 2 ? (p[2 * i] << 8 | p[2 * i + 1]) : p[i];
      out.pixels[i] = scale(std::min(v, *maxval));
    }
    return out;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Number skips comments too, so they may stand between text samples.
    auto v = header.Number();
    if (!v) return fail("pixel data cut short");
    out.pixels[i] = scale(std::min(*v, *maxval));
  }
  return out;
}

std::string EncodePgm(const GrayImage& image) {
  char head[64];
  const int n = std::snprintf(head, sizeof head, "P5\n%d %d\n255\n", image.width, image.height);
  std::string out(head, static_cast<std::size_t>(n));
  out.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
  return out;
}

}  // namespace ce
