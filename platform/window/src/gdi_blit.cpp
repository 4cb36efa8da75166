// Copies between bitmaps and contexts (with stretching), device-independent
// pixels, icons.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "gdi_internal.h"

namespace ce {

using namespace win;

namespace {

// Copies rectangles of pixels onto a device context from another context, from device-independent
// pixels in memory, or from an icon. BitBlt and StretchBlt meet in ContextBlit, which passes
// sourceless operations to PatBlt; the two DIB calls first build a temporary Surface with FromDib.
// Blit then does the copying, walking the destination, mapping each pixel back to one source pixel
// and merging the two through Combine unless the operation is a plain copy. Blit takes no locks:
// its callers hold the surface locks around it. Icons have their own loop in DrawIconEx, because
// they carry a mask.
COLORREF Combine(DWORD rop, COLORREF d, COLORREF s) {
  switch (rop) {
    case SRCPAINT:
      return d | s;
    case SRCAND:
      return d & s;
    case SRCINVERT:
      return (d ^ s) & 0xFFFFFF;
    case NOTSRCCOPY:
      return (~s) & 0xFFFFFF;
    default:
      return s;
  }
}

// The colour table to read an indexed source with.
const std::vector<COLORREF>* SourceTable(const Surface& src, const DeviceContext* src_dc) {
  // Null tells SourceColor to take the surface's own colours; a palette applies only to an indexed
  // surface that brought none.
  if (src.BitsPerPixel() > 8 || src.has_own_colors || !src_dc) return nullptr;
  auto pal = FindGdiAs<PaletteObject>(src_dc->palette);
  return pal ? &pal->colors : nullptr;
}

COLORREF SourceColor(const Surface& src, const std::vector<COLORREF>* table, int x, int y) {
  if (!table) return src.Get(x, y);
  const std::uint8_t* row = src.Row(y);
  // An 8-bit row holds one index per byte. Shallower rows pack several pixels into a byte, so
  // there the index is found again by looking up the pixel's colour in the surface's own table.
  unsigned index = src.BitsPerPixel() == 8 ? row[x] : static_cast<unsigned>(NearestIndex(src.ColorTable(), src.Get(x, y)));
  return TableColor(*table, index);
}

// Copies (and stretches, nearest pixel) src's (sx, sy, sw, sh) into dst's
// logical (x, y, w, h). Negative widths or heights mirror.
void Blit(DeviceContext& dst, int x, int y, int w, int h, const Surface& src, const std::vector<COLORREF>* table,
          int sx, int sy, int sw, int sh, DWORD rop) {
  // Also keeps the divisions by w and h below from dividing by zero.
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return;
  // Taken before the signs are removed. Two negative extents cancel out, so only differing signs
  // mirror.
  bool flip_x = (w < 0) != (sw < 0), flip_y = (h < 0) != (sh < 0);
  if (w < 0) {
    // A negative extent reaches back from its origin: x = 10 with w = -4 becomes x = 6 with w = 4.
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  if (sw < 0) {
    sx += sw;
    sw = -sw;
  }
  if (sh < 0) {
    sy += sh;
    sh = -sh;
  }
  for (int j = 0; j < h; ++j) {
    int ty = dst.Y(y + j);
    // The clip is in target coordinates, so it is compared after dst.Y; a row outside it is
    // skipped whole.
    if (ty < dst.clip.top || ty >= dst.clip.bottom) continue;
    // With h = 4 and sh = 2, rows 0 to 3 read source rows 0, 0, 1, 1, or 1, 1, 0, 0 when flipped.
    // The product is 64-bit so that large extents don't overflow.
    int v = static_cast<int>((static_cast<long long>(flip_y ? h - 1 - j : j) * sh) / h) + sy;
    if (v < 0 || v >= src.Height()) continue;
    for (int i = 0; i < w; ++i) {
      int tx = dst.X(x + i);
      if (!dst.Visible(tx, ty)) continue;
      int u = static_cast<int>((static_cast<long long>(flip_x ? w - 1 - i : i) * sw) / w) + sx;
      // Where the source has no pixel, the destination keeps what it had.
      if (u < 0 || u >= src.Width()) continue;
      COLORREF s = SourceColor(src, table, u, v);
      dst.target->Set(tx, ty, rop == SRCCOPY ? s : Combine(rop, dst.target->Get(tx, ty), s));
    }
  }
}

BOOL ContextBlit(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
  auto dst = FindDC(hdst);
  if (!dst || !dst->target) return 0;
  // These need no source, so hsrc may be null. PatBlt locks the target itself, which is why the
  // call comes before any lock here.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || rop == DSTINVERT) return PatBlt(hdst, x, y, w, h, rop);
  auto src = FindDC(hsrc);
  if (!src || !src->target) return 0;
  // Source coordinates are the source context's logical ones.
  sx = src->X(sx);
  sy = src->Y(sy);
  // One surface on both sides also means one mutex, which must not be handed to scoped_lock twice.
  if (src->target == dst->target) {
    // Copy through a snapshot so overlapping areas come out right.
    Surface copy(src->target->Width(), src->target->Height(), 32);
    {
      std::lock_guard lk(src->target->Mutex());
      for (int j = 0; j < copy.Height(); ++j)
        for (int i = 0; i < copy.Width(); ++i) copy.Set(i, j, src->target->Get(i, j));
      // The snapshot already holds final colours, so no table is passed.
      Blit(*dst, x, y, w, h, copy, nullptr, sx, sy, sw, sh, rop);
    }
    return 1;
  }
  // scoped_lock takes both without deadlock, even when another thread is copying the opposite way
  // between the same surfaces.
  std::scoped_lock lk(dst->target->Mutex(), src->target->Mutex());
  Blit(*dst, x, y, w, h, *src->target, SourceTable(*src->target, src.get()), sx, sy, sw, sh, rop);
  return 1;
}

// A surface holding a copy of device-independent pixels.
std::shared_ptr<Surface> FromDib(const void* bits, const BITMAPINFO* info, UINT usage, HDC hdc) {
  if (!bits || !info) return nullptr;
  const auto& hd = info->bmiHeader;
  // A negative biHeight marks rows stored top down; the size is its absolute value.
  int width = hd.biWidth, height = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
  int bpp = hd.biBitCount;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || hd.biCompression != BI_RGB ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
    return nullptr;
  auto s = std::make_shared<Surface>(width, height, bpp, hd.biHeight > 0);
  // Copies the whole image, so bits must cover all of it even if the caller draws only a part.
  std::memcpy(s->Bits(), bits, s->ByteSize());
  if (bpp <= 8) {
    // Zero biClrUsed means a full table, 256 entries at 8 bits; a larger count is cut, so 20 at 4
    // bits becomes 16.
    std::size_t n = hd.biClrUsed ? std::min<std::size_t>(hd.biClrUsed, std::size_t{1} << bpp) : (std::size_t{1} << bpp);
    auto& table = s->ColorTable();
    table.assign(n, 0);
    auto dc = FindDC(hdc);
    auto pal = dc ? FindGdiAs<PaletteObject>(dc->palette) : nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      if (usage == DIB_PAL_COLORS) {
        // Here the table holds 16-bit indices into the context's palette instead of colours.
        WORD idx = reinterpret_cast<const WORD*>(info->bmiColors)[i];
        table[i] = pal ? TableColor(pal->colors, idx) : TableColor({}, idx);
      } else {
        const RGBQUAD& q = info->bmiColors[i];
        table[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
    }
    s->has_own_colors = true;
  }
  return s;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int src_x, int src_y, DWORD rop) {
  // Equal extents on both sides give a one-to-one copy, and a negative one never mirrors.
  return ContextBlit(dst, x, y, w, h, src, src_x, src_y, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int src_x, int src_y, int src_w, int src_h, DWORD rop) {
  return ContextBlit(dst, x, y, w, h, src, src_x, src_y, src_w, src_h, rop);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int src_x, int src_y, UINT, UINT scans,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  auto dc = FindDC(hdc);
  auto s = FromDib(bits, info, usage, hdc);
  if (!dc || !dc->target || !s) return 0;
  // Only the target needs a lock; the source surface is local to this call.
  std::lock_guard lk(dc->target->Mutex());
  Blit(*dc, x, y, static_cast<int>(w), static_cast<int>(h), *s, nullptr, src_x, src_y, static_cast<int>(w),
       static_cast<int>(h), SRCCOPY);
  return static_cast<int>(scans);
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int src_x, int src_y, int src_w, int src_h, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto dc = FindDC(hdc);
  auto s = FromDib(bits, info, usage, hdc);
  if (!dc || !dc->target || !s) return 0;
  std::lock_guard lk(dc->target->Mutex());
  Blit(*dc, x, y, w, h, *s, nullptr, src_x, src_y, src_w, src_h, rop);
  // The height of the whole image, not of the part drawn.
  return s->Height();
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  auto dc = FindDC(hdc);
  auto ic = FindGdiAs<IconObject>(icon);
  if (!dc || !dc->target || !ic) return 0;
  const Surface& src = *ic->image;
  if (cx <= 0) cx = src.Width();
  if (cy <= 0) cy = src.Height();
  std::lock_guard lk(dc->target->Mutex());
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      // Nearest pixel: a 32-pixel icon drawn 16 wide takes column 10 for i = 5.
      int u = i * src.Width() / cx, v = j * src.Height() / cy;
      // The mask has one entry per image pixel, row by row; pixels that aren't opaque leave the
      // background showing.
      if (!ic->opaque[static_cast<std::size_t>(v) * src.Width() + u]) continue;
      dc->Plot(x + i, y + j, src.Get(u, v));
    }
  return 1;
}

// Zero sizes make DrawIconEx use the image's own.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

}  // namespace ce
