
#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <vector>

#include "ce/picture.h"

namespace ce {

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}  // warnings are not shown

}  // namespace

// Everything that longjmp may skip lives outside this function's frame or is
// trivially destructible; the result buffer is owned by the caller's object.
static bool DecodeJpegInto(std::span<const std::uint8_t> bytes, GrayImage& out, std::string& why) {
  jpeg_decompress_struct info;
  JpegError err;
  std::vector<std::uint8_t> line;  // before setjmp: a jump back must not skip its destructor
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = OnJpegMessage;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    why = err.message;
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!PictureSizeAllowed(info.image_width, info.image_height)) {
    why = "picture too large";
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  out = GrayImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  line.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW row = line.data();
    jpeg_read_scanlines(&info, &row, 1);
    std::uint8_t* dst = out.Row(y);
    if (!cmyk) {
      std::copy(line.begin(), line.begin() + out.width, dst);
      continue;
    }
    // Adobe CMYK is stored inverted: each byte is already 255 - ink.
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t* p = &line[static_cast<std::size_t>(x) * 4];
      const int k = p[3];
      const int r = p[0] * k / 255, g = p[1] * k / 255, b = p[2] * k / 255;
      dst[x] = static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::optional<GrayImage> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error) {
  GrayImage out;
  std::string why;
  if (!DecodeJpegInto(bytes, out, why)) {
    if (error) *error = "JPEG: " + why;
    return std::nullopt;
  }
  return out;
}

}  // namespace ce
