/*
 * Loads a picture file into memory and picks its decoder by the leading bytes. LoadPicture checks
 * the file's size before allocating, then passes the bytes to DecodePicture and puts the file name
 * in front of any reason it gets back.
 */
#include "ce/picture.h"

#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace ce {

namespace {

// The length comes from strlen, so a signature must not contain a zero byte. Input shorter than
// the signature does not match.
bool StartsWith(std::span<const std::uint8_t> bytes, const char* magic) {
  const std::size_t n = std::strlen(magic);
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

// The sides are checked before the product, which therefore cannot overflow. 32768 x 2048 is
// exactly the pixel limit and passes; one more row is refused.
bool PictureSizeAllowed(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels;
}

std::optional<GrayImage> DecodePicture(std::span<const std::uint8_t> bytes, std::string* error) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return DecodePng(bytes, error);
  if (StartsWith(bytes, "\xff\xd8")) return DecodeJpeg(bytes, error);
  if (StartsWith(bytes, "P5") || StartsWith(bytes, "P2")) return DecodePgm(bytes, error);
  if (StartsWith(bytes, "BM")) return DecodeBmp(bytes, error);
  SetError(error, "not a PNG, JPEG, PGM or BMP picture");
  return std::nullopt;
}

std::optional<GrayImage> LoadPicture(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    SetError(error, "cannot read " + file.string() + ": " + ec.message());
    return std::nullopt;
  }
  if (size > kMaxPictureFileBytes) {
    SetError(error, file.string() + " is too large for a picture");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // An empty file passes this read and is then refused by DecodePicture as an unknown format.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    SetError(error, "cannot read " + file.string());
    return std::nullopt;
  }
  std::string why;
  auto image = DecodePicture(bytes, &why);
  if (!image) SetError(error, file.string() + ": " + why);
  return image;
}

}  // namespace ce
