/*
 * Reads a PNG through libpng's simplified API straight into an 8-bit gray image, checking the size
 * between the header read and the pixel read.
 */
#include <png.h>

#include <cstring>

#include "ce/picture.h"

namespace ce {

std::optional<GrayImage> DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  auto fail = [&](const std::string& why) -> std::optional<GrayImage> {
    if (error) *error = "PNG: " + why;
    // Releases what the begin call attached to the image; the message has been copied by then.
    png_image_free(&image);
    return std::nullopt;
  };
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return fail(image.message);
  if (!PictureSizeAllowed(image.width, image.height)) return fail("picture too large");
  image.format = PNG_FORMAT_GRAY;
  GrayImage out(static_cast<int>(image.width), static_cast<int>(image.height));
  // Transparent parts show the white paper behind them.
  png_color background{255, 255, 255};
  // Row stride 0 means tightly packed rows, one byte per pixel here, which matches out.pixels.
  if (!png_image_finish_read(&image, &background, out.pixels.data(), 0, nullptr)) return fail(image.message);
  return out;
}

}  // namespace ce
