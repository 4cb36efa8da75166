// Pictures that can be put in front of the imager: PNG, JPEG, PGM (P2, P5)
// and uncompressed BMP, read into 8-bit gray. The format is found from the
// content, not from the name. Transparent parts are taken as white paper.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "ce/gray_image.h"

namespace ce {

// Pictures above this many pixels (or wider or taller than kMaxPictureSide)
// are refused: nothing in front of a 640 x 480 imager needs more.
inline constexpr std::int64_t kMaxPicturePixels = 64LL * 1024 * 1024;
inline constexpr int kMaxPictureSide = 32768;
// Files above this size are refused before they are read.
inline constexpr std::uintmax_t kMaxPictureFileBytes = 256ULL * 1024 * 1024;

// Decodes a picture held in memory. On failure returns nullopt and, when
// `error` is given, a one-line reason ("not a PNG, JPEG, PGM or BMP picture",
// "BMP: compressed pictures are not supported", ...).
std::optional<GrayImage> DecodePicture(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Reads and decodes a picture file of the host.
std::optional<GrayImage> LoadPicture(const std::filesystem::path& file, std::string* error = nullptr);

// The individual decoders (DecodePicture picks one by the leading bytes).
std::optional<GrayImage> DecodePng(std::span<const std::uint8_t> bytes, std::string* error);
std::optional<GrayImage> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error);
std::optional<GrayImage> DecodePgm(std::span<const std::uint8_t> bytes, std::string* error);
std::optional<GrayImage> DecodeBmp(std::span<const std::uint8_t> bytes, std::string* error);

// Writes `image` as a binary PGM (P5, maxval 255).
std::string EncodePgm(const GrayImage& image);

// True when a picture of w x h pixels is within the limits above.
bool PictureSizeAllowed(std::int64_t w, std::int64_t h);

}  // namespace ce
