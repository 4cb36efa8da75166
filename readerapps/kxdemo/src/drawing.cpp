// Drawing into the main window's client area: the text rows of the mode
// titles and the signature's text, and the gray images of the imager.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "ce/gdi.h"
#include "kxdemo.h"

namespace kxdemo {

namespace {

using namespace ce;

constexpr int kRowChars = 32;
constexpr int kLastRow = 18;  // a text starting below it starts a fresh area at row 0
constexpr int kTextLeft = 8;
constexpr int kTextTop = 25;
constexpr int kRowHeight = 14;

// The client area's context, released when it goes.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A bitmap's rows start on 2-byte boundaries.
std::size_t BitmapStride(int width, int bytes_per_pixel) {
  return (static_cast<std::size_t>(width) * bytes_per_pixel + 1) & ~std::size_t{1};
}

// Copies `bitmap` (width x height) to (x, y, dst_width, dst_height) of `dc`
// through a memory context, with `palette` selected and realised there when
// given.
void CopyBitmap(HDC dc, HBITMAP bitmap, HPALETTE palette, int x, int y, int dst_width, int dst_height, int width,
                int height) {
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  HPALETTE old_palette = palette ? SelectPalette(memory, palette, 0) : nullptr;
  if (palette) RealizePalette(memory);
  StretchBlt(dc, x, y, dst_width, dst_height, memory, 0, 0, width, height, SRCCOPY);
  if (old_palette) SelectPalette(memory, old_palette, 0);
  SelectObject(memory, old_bitmap);
  DeleteDC(memory);
}

}  // namespace

HPALETTE CreateGrayPalette() {
  constexpr int kEntries = 256;
  std::vector<std::uint8_t> record(sizeof(LOGPALETTE) + (kEntries - 1) * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(record.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = kEntries;
  PALETTEENTRY* entries = palette->palPalEntry;  // the record's table runs on past its first entry
  for (int i = 0; i < kEntries; ++i) {
    const auto level = static_cast<BYTE>(i);
    entries[i] = PALETTEENTRY{level, level, level, 0};
  }
  return CreatePalette(palette);
}

int ClearDrawingArea() {
  WindowDC dc(Demo().window);
  // The context's own pen and brush: a black outline (beyond the area's
  // edges) around white.
  Rectangle(dc.get(), -5, -5, 250, 300);
  return 0;
}

void DrawTextLines(std::u16string_view text, int* row) {
  if (*row > kLastRow) *row = ClearDrawingArea();
  WindowDC dc(Demo().window);
  // Rows of 32 characters; the last row holds the rest, which may be none.
  const std::size_t rows = text.size() / kRowChars + 1;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::u16string_view piece = text.substr(i * kRowChars, kRowChars);
    ExtTextOut(dc.get(), kTextLeft, kTextTop + kRowHeight * *row, 0, nullptr, piece, nullptr);
    ++*row;
  }
}

void DrawGray8Image(HDC dc, int x, int y, int width, int height, const std::uint8_t* pixels, HPALETTE palette) {
  if (width <= 0 || height <= 0) return;
  // The platform's bitmaps take rows on 2-byte boundaries.
  const std::size_t stride = BitmapStride(width, 1);
  std::vector<std::uint8_t> padded;
  const std::uint8_t* bits = pixels;
  if (stride != static_cast<std::size_t>(width)) {
    padded.assign(stride * static_cast<std::size_t>(height), 0);
    for (int r = 0; r < height; ++r)
      std::copy_n(pixels + static_cast<std::size_t>(r) * width, width, padded.data() + r * stride);
    bits = padded.data();
  }
  HBITMAP bitmap = CreateBitmap(width, height, 1, 8, bits);
  if (!bitmap) return;
  CopyBitmap(dc, bitmap, palette, x, y, width, height, width, height);
  DeleteObject(bitmap);
}

void DrawGrayImageStretched(int x, int y, int width, int height, int source_width, int source_height,
                            const std::uint8_t* pixels) {
  if (source_width <= 0 || source_height <= 0) return;
  const std::size_t stride = BitmapStride(source_width, 3);
  const std::size_t bytes = stride * static_cast<std::size_t>(source_height);
  // Each gray byte widened to three equal bytes; nothing is drawn without room for them.
  std::unique_ptr<std::uint8_t[]> wide(new (std::nothrow) std::uint8_t[bytes]);
  if (!wide) return;
  for (int r = 0; r < source_height; ++r) {
    const std::uint8_t* from = pixels + static_cast<std::size_t>(r) * source_width;
    std::uint8_t* to = wide.get() + r * stride;
    for (int c = 0; c < source_width; ++c) to[3 * c] = to[3 * c + 1] = to[3 * c + 2] = from[c];
    if (stride > static_cast<std::size_t>(source_width) * 3) to[stride - 1] = 0;
  }
  HBITMAP bitmap = CreateBitmap(source_width, source_height, 1, 24, wide.get());
  wide.reset();
  if (!bitmap) return;
  WindowDC dc(Demo().window);
  CopyBitmap(dc.get(), bitmap, nullptr, x, y, width, height, source_width, source_height);
  DeleteObject(bitmap);
}

int DeliveredRows(std::uint32_t size, int width, int height) {
  if (width <= 0) return 0;
  return static_cast<int>(std::min<std::uint32_t>(size / static_cast<std::uint32_t>(width),
                                                  static_cast<std::uint32_t>(std::max(height, 0))));
}

}  // namespace kxdemo
