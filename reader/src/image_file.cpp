// KXMakeImageFile: an 8-bit gray image that a caller holds, written as an
// 8-bit palettised BMP or as a JPEG file, optionally after impress's
// histogram step. Sizes are computed in size_t; a file that could not be
// written whole is removed.
#include "image_file.h"

#include <new>
#include <string_view>

#include "ce/file.h"
#include "ce/impress.h"
#include "ce/jpegce.h"
#include "caller_path.h"
#include "ce/last_error.h"
#include "create_folders.h"
#include "kxdecodece.h"

namespace kx {

namespace {

// The low byte of options picks the format and bit 8 is a separate switch, so 0x102 asks for
// format 2 with the histogram step.
constexpr uint32_t kFormatMask = 0xFF;
constexpr uint32_t kFormatBmp = 0;
constexpr uint32_t kLastFormat = 3;
constexpr uint32_t kHistogramStep = 0x100;
// Indexed by the format number: 1, 2 and 3 give quality 50, 75 and 85. Entry 0 only keeps the
// index straight, since format 0 takes the BMP path; raising kLastFormat needs another entry here.
constexpr uint32_t kJpegQuality[] = {0, 50, 75, 85};

// BMP fields are little-endian and some start at odd alignments, such as the size at offset 2, so
// they are stored byte by byte.
void PutU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

// The working image: each gray byte three times, the last row first.
bool MakeWorkingImage(const std::uint8_t* gray, std::size_t width, std::size_t height,
                      std::vector<std::uint8_t>& working) {
  try {
    working.resize(width * height * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::uint8_t* out = working.data();
  // The test comes before the decrement, so the unsigned counter still ends cleanly after row 0.
  // With rows 1 2 and 3 4 the result is 3 3 3 4 4 4 1 1 1 2 2 2, without padding between rows.
  for (std::size_t row = height; row-- > 0;) {
    const std::uint8_t* src = gray + row * width;
    for (std::size_t x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = src[x];
  }
  return true;
}

// The record points into the working vector, so the step gets the same pixels that are written
// afterwards. Its zero answer means failure, the reverse of the KX codes.
int HistogramStep(std::vector<std::uint8_t>& working, std::uint16_t width, std::uint16_t height) {
  const ImpImageRecord record{width, height, 0, 24, working.data(), 0};
  return IMPDrawOutHistogram(&record) != 0 ? KX_SUCCESS : KX_BAD_PARAMETER;
}

bool WriteAll(ce::HANDLE file, const std::uint8_t* data, std::size_t size) {
  ce::DWORD written = 0;
  // A write that succeeds but stores fewer bytes than asked counts as a failure too.
  return ce::WriteFile(file, data, static_cast<ce::DWORD>(size), &written) && written == size;
}

int WriteGrayBmp(ce::HANDLE file, const std::vector<std::uint8_t>& working, std::uint16_t width,
                 std::uint16_t height) {
  std::vector<std::uint8_t> bytes;
  if (!BuildGrayBmp(working, width, height, bytes)) return KX_NO_MEMORY;
  // File header, info header, palette, pixels: one write each.
  const std::size_t parts[] = {14, 40, 1024, bytes.size() - kBmpHeaderBytes};
  const std::uint8_t* p = bytes.data();
  for (std::size_t n : parts) {
    if (!WriteAll(file, p, n)) return KX_FILE_ERROR;
    p += n;
  }
  return KX_SUCCESS;
}

int WriteJpegFile(ce::HANDLE file, const std::vector<std::uint8_t>& working, std::uint16_t width,
                  std::uint16_t height, uint32_t quality) {
  // The first two fields keep the full size, the next two are rounded down to even numbers: a
  // width of 641 is passed as 641 and 640.
  const JpegEncodeRecord record{width,
                                height,
                                static_cast<uint32_t>(width & ~1u),
                                static_cast<uint32_t>(height & ~1u),
                                JPG_COMPONENTS_24BIT,
                                JPG_PIXELS_BGR_BOTTOM_UP,
                                quality,
                                JPG_OUTPUT_YCBCR};
  switch (JPGEncodeToFile(file, working.data(), &record)) {
    case JPG_RESULT_OK:
      return KX_SUCCESS;
    case JPG_RESULT_BAD_PARAMETER:
      return KX_BAD_PARAMETER;
    default:
      return KX_FILE_ERROR;
  }
}

// CREATE_ALWAYS empties a file already at the path, and share mode 0 keeps others from opening it
// during the write.
ce::HANDLE CreateImageFile(std::u16string_view path) {
  return ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, ce::FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

bool BuildGrayBmp(const std::vector<std::uint8_t>& working, std::uint16_t width, std::uint16_t height,
                  std::vector<std::uint8_t>& file) {
  // A width of 5 needs 3 padding bytes, so 2 rows take 16 bytes and the whole file 1078 + 16 =
  // 1094.
  const std::size_t padding = BmpRowPadding(width);
  const std::size_t image_bytes = (std::size_t{width} + padding) * height;
  try {
    // The zero fill matters: header fields not set below, the fourth byte of each palette entry
    // and the row padding all rely on it.
    file.assign(kBmpHeaderBytes + image_bytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  PutU32(h + 2, static_cast<std::uint32_t>(kBmpHeaderBytes + image_bytes));
  PutU32(h + 10, kBmpHeaderBytes);
  PutU32(h + 14, 40);
  PutU32(h + 18, width);
  // A positive height means bottom row first in a BMP, which matches the working image's row
  // order.
  PutU32(h + 22, height);
  PutU16(h + 26, 1);
  PutU16(h + 28, 8);
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint8_t* entry = h + 54 + i * 4;
    entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(i);
  }
  std::uint8_t* out = h + kBmpHeaderBytes;
  const std::uint8_t* in = working.data();
  for (std::size_t row = 0; row < height; ++row) {
    for (std::size_t x = 0; x < width; ++x, in += 3) *out++ = *in;
    out += padding;
  }
  return true;
}

}  // namespace kx

using namespace kx;

int KXMakeImageFile(const char16_t* path, const uint8_t* gray, uint32_t size, uint16_t width, uint16_t height,
                    uint32_t options) {
  const auto file_path = CallerPath(path);
  if (!file_path) return KX_BAD_PARAMETER;
  const uint32_t format = options & kFormatMask;
  if (format > kLastFormat || width == 0 || height == 0 || size == 0) return KX_BAD_PARAMETER;
  if (std::size_t{size} != std::size_t{width} * height || !gray) return KX_BAD_PARAMETER;
  // 5000 by 4000 pixels need 60,000,000 bytes and pass; 5000 by 5000 need 75,000,000 and are
  // refused.
  if (std::size_t{size} * 3 > kMaxWorkingImageBytes) return KX_NO_MEMORY;

  std::vector<std::uint8_t> working;
  if (!MakeWorkingImage(gray, width, height, working)) return KX_NO_MEMORY;
  if (options & kHistogramStep) {
    if (int r = HistogramStep(working, width, height)) return r;
  }
  ce::UniqueHandle file(CreateImageFile(*file_path));
  // Only a missing folder earns a second try. The outcome of CreateFolders is not looked at,
  // because the second create shows whether it helped.
  if (!file && ce::GetLastError() == ce::ERROR_PATH_NOT_FOUND) {
    CreateFolders(*file_path);
    file.reset(CreateImageFile(*file_path));
  }
  if (!file) return KX_FILE_ERROR;
  const int result = format == kFormatBmp ? WriteGrayBmp(file.get(), working, width, height)
                                          : WriteJpegFile(file.get(), working, width, height, kJpegQuality[format]);
  // The handle must be closed before the delete, as it was opened without sharing.
  file.reset();
  if (result != KX_SUCCESS) ce::DeleteFile(*file_path);  // no partly written picture stays behind
  return result;
}
