// Screen pictures as PNG files (libpng).
#include <png.h>

#include <cstdio>
#include <memory>

#include "ce/operate.h"

namespace ce::operate {

namespace {
// Lets a unique_ptr own the file, so that the early returns of SavePng close it too.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
// libpng reports a failure by a long jump back to the setjmp: nothing between
// the two may own anything, so the writing lives here with plain values only.
bool WritePngData(png_structp png, png_infop info, std::FILE* f, const Image& image, png_byte* row) {
  // The first pass gets zero and goes on; an error in one of the calls below comes back to this
  // line with a non-zero value and ends the writing.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Pixels are 0xRRGGBB and PNG wants the bytes in the order red, green, blue, so 0x112233 is
      // written as 11 22 33. `row` must have room for three bytes per pixel of the width.
      const std::uint32_t p = image.At(x, y);
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// Writes to a ".part" file beside the target and renames it at the end, so an unfinished picture
// does not appear under the final name.
bool SavePng(const Image& image, const std::filesystem::path& file, std::string* error) {
  // The pixel count must match the size exactly, because the writer reads each position of width
  // by height.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    if (error) *error = "empty picture";
    return false;
  }
  auto tmp = file;
  tmp += ".part";
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(tmp.c_str(), "wb"));
  if (!f) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "out of memory";
    return false;
  }
  // The row buffer is owned here and not in WritePngData, since a long jump would skip its
  // destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
  const bool written = WritePngData(png, info, f.get(), image, row.data());
  // The libpng structures are released before the result is looked at, so success and failure both
  // free them.
  png_destroy_write_struct(&png, &info);
  if (!written) {
    // The file is closed before it is removed.
    f.reset();
    std::remove(tmp.c_str());
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  // Buffered data may fail to reach the disk only at this point, so the flush is checked before
  // the rename.
  bool ok = std::fflush(f.get()) == 0;
  f.reset();
  if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
    std::remove(tmp.c_str());
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// Reads in two steps: the header first, which gives the size for the buffer, and then the pixels.
// `image` is changed only after both have succeeded.
bool ReadPng(const std::filesystem::path& file, Image* image, std::string* error) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, file.c_str())) {
    if (error) *error = pi.message;
    return false;
  }
  // Asks libpng to convert to 8-bit RGB whatever the file's own format, so the loop below can
  // count on three bytes per pixel.
  pi.format = PNG_FORMAT_RGB;
  std::vector<png_byte> buf(PNG_IMAGE_SIZE(pi));
  // A row stride of 0 means rows without padding, which is why pixel i starts at byte i * 3.
  if (!png_image_finish_read(&pi, nullptr, buf.data(), 0, nullptr)) {
    if (error) *error = pi.message;
    png_image_free(&pi);
    return false;
  }
  image->width = static_cast<int>(pi.width);
  image->height = static_cast<int>(pi.height);
  image->pixels.resize(static_cast<std::size_t>(image->width) * image->height);
  for (std::size_t i = 0; i < image->pixels.size(); ++i)
    image->pixels[i] = (static_cast<std::uint32_t>(buf[i * 3]) << 16) | (buf[i * 3 + 1] << 8) | buf[i * 3 + 2];
  return true;
}

}  // namespace ce::operate
