// JPGEncodeToFile over libjpeg: the picture's rows are taken top row first
// from the bottom-up buffer, turned from BGR into RGB and compressed into a
// buffer of the library's destination, which goes to the file through the
// platform's WriteFile as it fills.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ce/io_object.h"
#include "ce/jpegce.h"
#include "ce/module.h"

namespace {

constexpr std::size_t kChunkBytes = 4096;

struct EncoderError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void OnEncoderError(j_common_ptr info) { std::longjmp(reinterpret_cast<EncoderError*>(info->err)->jump, 1); }
void OnEncoderMessage(j_common_ptr, int) {}

// libjpeg's destination: a fixed chunk written through the handle when full.
struct HandleDestination {
  jpeg_destination_mgr mgr;
  ce::HANDLE file;
  bool failed;
  JOCTET chunk[kChunkBytes];
};

bool WriteAll(ce::HANDLE file, const JOCTET* data, std::size_t size) {
  ce::DWORD written = 0;
  return ce::WriteFile(file, data, static_cast<ce::DWORD>(size), &written) && written == size;
}

void InitDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<HandleDestination*>(info->dest);
  dest->mgr.next_output_byte = dest->chunk;
  dest->mgr.free_in_buffer = kChunkBytes;
}

boolean EmptyDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<HandleDestination*>(info->dest);
  if (!WriteAll(dest->file, dest->chunk, kChunkBytes)) {
    dest->failed = true;
    ERREXIT(info, JERR_FILE_WRITE);
  }
  dest->mgr.next_output_byte = dest->chunk;
  dest->mgr.free_in_buffer = kChunkBytes;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<HandleDestination*>(info->dest);
  const std::size_t used = kChunkBytes - dest->mgr.free_in_buffer;
  if (used > 0 && !WriteAll(dest->file, dest->chunk, used)) {
    dest->failed = true;
    ERREXIT(info, JERR_FILE_WRITE);
  }
}

bool RecordSound(const uint8_t* pixels, const JpegEncodeRecord* r) {
  if (pixels == nullptr || r == nullptr) return false;
  if (r->width == 0 || r->height == 0 || r->width > JPG_MAX_SIDE || r->height > JPG_MAX_SIDE) return false;
  if (r->encode_width == 0 || r->encode_height == 0) return false;
  if (r->encode_width > r->width || r->encode_height > r->height) return false;
  if (r->components != JPG_COMPONENTS_24BIT || r->pixel_layout != JPG_PIXELS_BGR_BOTTOM_UP) return false;
  if (r->quality < 1 || r->quality > 100 || r->output != JPG_OUTPUT_YCBCR) return false;
  return true;
}

// Everything a longjmp may pass over is trivially destructible or declared
// before setjmp in the caller.
int Encode(ce::HANDLE file, const uint8_t* pixels, const JpegEncodeRecord& r, std::vector<JSAMPLE>& line,
           HandleDestination& dest) {
  jpeg_compress_struct info;
  EncoderError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnEncoderError;
  err.mgr.emit_message = OnEncoderMessage;
  dest.file = file;
  dest.failed = false;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    return dest.failed ? JPG_RESULT_FILE_ERROR : JPG_RESULT_BAD_PARAMETER;
  }
  jpeg_create_compress(&info);
  dest.mgr.init_destination = InitDestination;
  dest.mgr.empty_output_buffer = EmptyDestination;
  dest.mgr.term_destination = TermDestination;
  info.dest = &dest.mgr;
  info.image_width = r.encode_width;
  info.image_height = r.encode_height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, static_cast<int>(r.quality), TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(r.width) * 3;
  while (info.next_scanline < info.image_height) {
    // Row y of the picture (top first) is row height-1-y of the buffer.
    const std::size_t source_row = static_cast<std::size_t>(r.height) - 1 - info.next_scanline;
    const uint8_t* src = pixels + source_row * stride;
    for (std::size_t x = 0; x < r.encode_width; ++x) {
      line[x * 3 + 0] = src[x * 3 + 2];
      line[x * 3 + 1] = src[x * 3 + 1];
      line[x * 3 + 2] = src[x * 3 + 0];
    }
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return JPG_RESULT_OK;
}

}  // namespace

extern "C" int JPGEncodeToFile(ce::HANDLE file, const uint8_t* pixels, const JpegEncodeRecord* record) {
  if (!RecordSound(pixels, record) || !ce::IsValidHandle(file)) return JPG_RESULT_BAD_PARAMETER;
  std::vector<JSAMPLE> line(static_cast<std::size_t>(record->encode_width) * 3);
  auto dest = std::make_unique<HandleDestination>();
  return Encode(file, pixels, *record, line, *dest);
}

CE_MODULE_EXPORTS({"JPGEncodeToFile", 1, reinterpret_cast<void*>(&JPGEncodeToFile)})
