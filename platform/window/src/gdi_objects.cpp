// Drawing objects and device contexts: handles, stock objects, system
// colours, selection, bitmaps and palettes.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <unordered_map>

#include "ce/last_error.h"
#include "gdi_internal.h"
#include "window_system.h"

namespace ce::win {

namespace {

// Keeps two process-wide tables, one from handle values to shared drawing objects and one to
// device contexts, and implements the calls that create, select, query and delete them. A handle
// is a table key cast to a pointer type, so calls look it up again and hold a shared_ptr while
// they work. Contexts store the handles of the selected pen, brush, font and palette, but hold the
// target surface itself. Object lookups, and the creation of objects or contexts, run MakeStock
// first so that the fixed handles exist. The table lock covers the maps and counters, not the
// fields of what is found in them.
constexpr std::uint64_t kGdiBase = 0x1000000000ULL;
// The two bases keep the ranges apart: the first created object is 0x1000001000, the first context
// 0x2000000010.
constexpr std::uint64_t kDcBase = 0x2000000000ULL;

// next_object starts at 0x100 to stay clear of the stock slots, the highest of which is 31. The
// counters only go up, so the value of a deleted handle is not given out again.
struct GdiTables {
  std::mutex lock;
  std::unordered_map<std::uint64_t, std::shared_ptr<GdiObject>> objects;
  std::unordered_map<std::uint64_t, std::shared_ptr<DeviceContext>> dcs;
  std::uint64_t next_object = 0x100;
  std::uint64_t next_dc = 1;
  std::unordered_map<int, HBRUSH> sys_brushes;
};
GdiTables& G() {
  // Never deleted, so the tables remain valid for code that runs during static destruction.
  static auto* g = new GdiTables;
  return *g;
}

// Computed from the number alone: 30 gives kGdiBase + 31 * 16. Any number yields a handle, whether
// or not an object is stored under it.
HGDIOBJ StockHandle(int which) { return reinterpret_cast<HGDIOBJ>(kGdiBase + (static_cast<std::uint64_t>(which) + 1) * 16); }

// Threads that arrive during the first call wait until the table is filled. The lambda writes the
// map without the lock, relying on the other users of the map to call MakeStock first. It must not
// call AddGdiObject or FindGdiObject, which would re-enter call_once.
void MakeStock() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto put = [](int which, std::shared_ptr<GdiObject> o) {
      // DeleteObject spares flagged objects, so the handles every context starts with stay valid.
      o->stock = true;
      G().objects[reinterpret_cast<std::uint64_t>(StockHandle(which))] = std::move(o);
    };
    auto brush = [&](int which, COLORREF c, bool hollow) {
      auto b = std::make_shared<BrushObject>();
      b->color = c;
      b->hollow = hollow;
      put(which, b);
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), false);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), false);
    brush(GRAY_BRUSH, RGB(128, 128, 128), false);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), false);
    brush(BLACK_BRUSH, RGB(0, 0, 0), false);
    // The colour has no effect, as BrushColor returns false for a hollow brush before reading it.
    brush(NULL_BRUSH, 0, true);
    auto pen = [&](int which, COLORREF c, int style) {
      auto p = std::make_shared<PenObject>();
      p->color = c;
      p->style = style;
      put(which, p);
    };
    pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
    pen(BLACK_PEN, RGB(0, 0, 0), PS_SOLID);
    pen(NULL_PEN, 0, PS_NULL);
    auto font = std::make_shared<FontObject>();
    font->lf.lfHeight = kCellHeight;
    font->lf.lfWeight = FW_NORMAL;
    std::u16string name = u"System";
    // Copies no terminator; lf starts zeroed, so one is already there.
    std::copy(name.begin(), name.end(), font->lf.lfFaceName);
    put(SYSTEM_FONT, font);
    auto pal = std::make_shared<PaletteObject>();
    for (int i = 0; i < 256; ++i) pal->colors.push_back(RGB(static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i)));
    put(DEFAULT_PALETTE, pal);
    auto bmp = std::make_shared<BitmapObject>();
    bmp->surface = std::make_shared<Surface>(1, 1);
    put(30, bmp);  // a memory context's first bitmap
  });
}

HBITMAP DefaultBitmap() { return StockHandle(30); }

}  // namespace

// The table's reference keeps the object alive until DeleteObject drops it. The counter moves
// under the lock, so two threads cannot get the same value.
HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object) {
  MakeStock();
  std::lock_guard g(G().lock);
  std::uint64_t v = kGdiBase + (G().next_object++) * 16;
  G().objects[v] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(v);
}

// Returns a counted reference, so the object outlives a DeleteObject on another thread while the
// caller uses it. Null and unknown handles give nullptr.
std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle) {
  MakeStock();
  std::lock_guard g(G().lock);
  auto it = G().objects.find(reinterpret_cast<std::uint64_t>(handle));
  return it == G().objects.end() ? nullptr : it->second;
}

bool BrushColor(HBRUSH brush, COLORREF* color) {
  auto v = reinterpret_cast<std::uintptr_t>(brush);
  if (v == 0) return false;
  std::uintptr_t low = v & ~SYS_COLOR_INDEX_FLAG;
  // Class backgrounds may carry a colour index plus one in place of a handle: the value 6 calls
  // GetSysColor with 5. Created handles lie far above 0x1000 and go on to the table lookup.
  if (v < 0x1000 || ((v & SYS_COLOR_INDEX_FLAG) && low < 0x100)) {
    // Only the flag was set, so there is no index to subtract one from.
    if (low == 0) return false;
    *color = GetSysColor(static_cast<int>(low - 1));
    return true;
  }
  auto b = FindGdiAs<BrushObject>(brush);
  if (!b || b->hollow) return false;
  *color = b->color;
  return true;
}

void DeviceContext::Fill(const RECT& logical, COLORREF c) {
  // With origin (3, 20) and clip {3, 20, 100, 100}, the logical rectangle {-5, 0, 10, 10} becomes
  // {-2, 20, 13, 30} and is cut to {3, 20, 13, 30}.
  RECT t{X(logical.left), Y(logical.top), X(logical.right), Y(logical.bottom)};
  RECT clipped;
  if (!IntersectRect(&clipped, &t, &clip)) return;
  target->Fill(clipped, c);
}

// Hands out the live context, not a copy, so changes are seen by all users of the handle. The lock
// ends on return and does not order two threads drawing through one context.
std::shared_ptr<DeviceContext> FindDC(HDC dc) {
  std::lock_guard g(G().lock);
  auto it = G().dcs.find(reinterpret_cast<std::uint64_t>(dc));
  return it == G().dcs.end() ? nullptr : it->second;
}

// Overwrites pen, brush, font and palette with the defaults, so a caller that wants others must
// set them afterwards. Target, origin, clip and bitmap are the caller's to fill in.
HDC AddDC(std::shared_ptr<DeviceContext> dc) {
  MakeStock();
  dc->pen = StockHandle(BLACK_PEN);
  dc->brush = StockHandle(WHITE_BRUSH);
  dc->font = StockHandle(SYSTEM_FONT);
  dc->palette = StockHandle(DEFAULT_PALETTE);
  std::lock_guard g(G().lock);
  std::uint64_t v = kDcBase + (G().next_dc++) * 16;
  G().dcs[v] = std::move(dc);
  return reinterpret_cast<HDC>(v);
}

HDC WindowDC(HWND hwnd, bool client_only) {
  auto dc = std::make_shared<DeviceContext>();
  if (hwnd == nullptr) {
    SIZE s = ScreenSize();
    // Without a window, each call gets its own new surface of screen size, so drawing there does
    // not reach a window's surface.
    dc->target = std::make_shared<Surface>(s.cx, s.cy);
    dc->clip = RECT{0, 0, s.cx, s.cy};
    return AddDC(dc);
  }
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HFONT font = nullptr;
  {
    // Surface, client rectangle and font are read together under the window lock. It is released
    // before AddDC takes the table lock, so the two are not nested.
    Guard g(Lock());
    dc->target = w->surface;
    dc->window = w->hwnd;
    RECT whole{0, 0, w->surface->Width(), w->surface->Height()};
    if (client_only) {
      RECT c = ClientRectInWindow(*w);
      // The target is still the whole window; only the origin moves. With the client area at (3,
      // 20), logical (0, 0) lands on target (3, 20).
      dc->origin = POINT{c.left, c.top};
      // Keeps the clip within the surface even if the client rectangle reaches past it.
      IntersectRect(&dc->clip, &c, &whole);
    } else {
      dc->clip = whole;
    }
    // The platform's controls draw in the font they were given (WM_SETFONT).
    if (w->cls->system) font = w->font;
  }
  HDC handle = AddDC(dc);
  // Must follow AddDC, which sets the system font. If the handle no longer names a font, that
  // default stays.
  if (font && FindGdiAs<FontObject>(font)) dc->font = font;
  return handle;
}

// SaveDC fills this by position, so the order of the fields matters. Bitmap, target and pos are
// not part of it, and RestoreDC leaves them as they are.
struct DeviceContext::Saved {
  POINT origin;
  RECT clip;
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  HPALETTE palette;
  COLORREF text_color, bk_color;
  int bk_mode;
};

}  // namespace ce::win

namespace ce {

using namespace win;

// Unknown indexes get the button face grey instead of an error.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR:
      return RGB(212, 208, 200);
    case COLOR_BACKGROUND:
      return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION:
      return RGB(10, 36, 106);
    case COLOR_INACTIVECAPTION:
      return RGB(128, 128, 128);
    case COLOR_MENU:
      return RGB(212, 208, 200);
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
      return RGB(0, 0, 0);
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_STATICTEXT:
    case COLOR_3DDKSHADOW:
      return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT:
      return RGB(10, 36, 106);
    case COLOR_BTNFACE:
    case COLOR_3DLIGHT:
    case COLOR_STATIC:
      return RGB(212, 208, 200);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    default:
      return RGB(212, 208, 200);
  }
}

// Caches one brush per index, so repeated requests return the same handle. The lock is dropped
// before AddGdiObject, which takes the same non-recursive mutex.
HBRUSH GetSysColorBrush(int index) {
  MakeStock();
  {
    std::lock_guard g(G().lock);
    auto it = G().sys_brushes.find(index);
    if (it != G().sys_brushes.end()) return it->second;
  }
  auto b = std::make_shared<BrushObject>();
  b->color = GetSysColor(index);
  // The cache goes on handing this handle out, so DeleteObject must not remove the brush.
  b->stock = true;
  HBRUSH h = AddGdiObject(b);
  std::lock_guard g(G().lock);
  G().sys_brushes[index] = h;
  return h;
}

HGDIOBJ GetStockObject(int which) {
  MakeStock();
  auto h = StockHandle(which);
  return FindGdiObject(h) ? h : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto p = std::make_shared<PenObject>();
  p->style = style;
  // Zero and negative widths become 1.
  p->width = std::max(width, 1);
  p->color = color;
  return AddGdiObject(p);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObject>();
  b->color = color;
  return AddGdiObject(b);
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  auto f = std::make_shared<FontObject>();
  f->lf = *lf;
  return AddGdiObject(f);
}

// A null out asks for the size needed; a buffer that is too small returns 0 and is not written.
// Kinds other than bitmaps and fonts also return 0.
int GetObject(HGDIOBJ object, int size, void* out) {
  auto o = FindGdiObject(object);
  if (!o) return 0;
  if (auto b = std::dynamic_pointer_cast<BitmapObject>(o)) {
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{0, b->surface->Width(), b->surface->Height(), b->surface->Stride(),
              1, static_cast<WORD>(b->surface->BitsPerPixel()), b->surface->Bits()};
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  if (auto f = std::dynamic_pointer_cast<FontObject>(o)) {
    if (!out) return sizeof(LOGFONT);
    if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
    std::memcpy(out, &f->lf, sizeof(LOGFONT));
    return sizeof(LOGFONT);
  }
  return 0;
}

// Stock objects report success but stay. For others only the table's reference goes: a context
// keeps the surface of a deleted bitmap through its target, while a deleted pen, brush, font or
// palette is no longer found by its handle.
BOOL DeleteObject(HGDIOBJ object) {
  auto o = FindGdiObject(object);
  if (!o) return 0;
  if (o->stock) return 1;
  // Taken only now, because FindGdiObject locks the same mutex.
  std::lock_guard g(G().lock);
  G().objects.erase(reinterpret_cast<std::uint64_t>(object));
  return 1;
}

BOOL DestroyIcon(HICON icon) { return DeleteObject(icon); }

// The object's own kind picks the slot, and the previous handle is returned so that the caller can
// select it back. Icons have no slot and give nullptr.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = FindDC(hdc);
  auto o = FindGdiObject(object);
  if (!dc || !o) return nullptr;
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case GdiKind::kPen:
      old = dc->pen;
      dc->pen = object;
      break;
    case GdiKind::kBrush:
      old = dc->brush;
      dc->brush = object;
      break;
    case GdiKind::kFont:
      old = dc->font;
      dc->font = object;
      break;
    case GdiKind::kPalette:
      old = dc->palette;
      dc->palette = object;
      break;
    case GdiKind::kBitmap: {
      // A window context stays tied to its window's surface; only memory contexts can change
      // target.
      if (!dc->memory) return nullptr;
      auto b = std::static_pointer_cast<BitmapObject>(o);
      old = dc->bitmap;
      dc->bitmap = object;
      dc->target = b->surface;
      // Origin and clip belonged to the old surface, so they start over: a 16 by 8 bitmap gives
      // the clip {0, 0, 16, 8}.
      dc->origin = POINT{0, 0};
      dc->clip = RECT{0, 0, b->surface->Width(), b->surface->Height()};
      break;
    }
    default:
      return nullptr;
  }
  return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  auto dc = FindDC(hdc);
  if (!dc) return nullptr;
  switch (kind) {
    case OBJ_PEN:
      return dc->pen;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_FONT:
      return dc->font;
    case OBJ_PAL:
      return dc->palette;
    case OBJ_BITMAP:
      return dc->bitmap;
    default:
      return nullptr;
  }
}

HDC GetDC(HWND hwnd) { return WindowDC(hwnd, true); }
HDC GetWindowDC(HWND hwnd) { return WindowDC(hwnd, false); }

// GetDC makes a new context on each call, so releasing one means deleting it.
int ReleaseDC(HWND, HDC hdc) { return DeleteDC(hdc); }

// The reference context is ignored. Until a bitmap is selected, the target is the one-pixel stock
// surface that new memory contexts share.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<DeviceContext>();
  dc->memory = true;
  auto b = FindGdiAs<BitmapObject>(DefaultBitmap());
  dc->target = b->surface;
  dc->bitmap = DefaultBitmap();
  dc->clip = RECT{0, 0, 1, 1};
  return AddDC(dc);
}

// A call that already got the context from FindDC can finish with it, as only the table's
// reference is dropped.
BOOL DeleteDC(HDC hdc) {
  std::lock_guard g(G().lock);
  return G().dcs.erase(reinterpret_cast<std::uint64_t>(hdc)) ? 1 : 0;
}

int SaveDC(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  auto s = std::make_shared<DeviceContext::Saved>(DeviceContext::Saved{
      dc->origin, dc->clip, dc->pen, dc->brush, dc->font, dc->palette, dc->text_color, dc->bk_color, dc->bk_mode});
  dc->saved.push_back(s);
  // The new depth, counted from 1, is the number RestoreDC takes to come back to this state.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  auto dc = FindDC(hdc);
  if (!dc || dc->saved.empty()) return 0;
  // Negative numbers count back from the newest: with three saves, -1 and 3 both give index 2. For
  // 0 or -4 the unsigned arithmetic wraps to a huge index, which the next check rejects.
  std::size_t index = saved < 0 ? dc->saved.size() + saved : static_cast<std::size_t>(saved - 1);
  if (index >= dc->saved.size()) return 0;
  auto s = dc->saved[index];
  // Drops this level and all newer ones; s keeps the snapshot alive past the resize.
  dc->saved.resize(index);
  dc->origin = s->origin;
  dc->clip = s->clip;
  dc->pen = s->pen;
  dc->brush = s->brush;
  dc->font = s->font;
  dc->palette = s->palette;
  dc->text_color = s->text_color;
  dc->bk_color = s->bk_color;
  dc->bk_mode = s->bk_mode;
  return 1;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto dc = FindDC(hdc);
  // RGB leaves the top byte zero, so this value cannot be mistaken for a colour it made.
  if (!dc) return 0xFFFFFFFF;
  return std::exchange(dc->text_color, color);
}

COLORREF GetTextColor(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc ? dc->text_color : 0xFFFFFFFF;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto dc = FindDC(hdc);
  if (!dc) return 0xFFFFFFFF;
  return std::exchange(dc->bk_color, color);
}

COLORREF GetBkColor(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc ? dc->bk_color : 0xFFFFFFFF;
}

int SetBkMode(HDC hdc, int mode) {
  auto dc = FindDC(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bk_mode, mode);
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  if (old) *old = dc->origin;
  dc->origin = POINT{x, y};
  return 1;
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bits_per_pixel, const void* bits) {
  // Checked before the row arithmetic: 8192 pixels of 32 bits are 262144 bits, well within int.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int bpp = static_cast<int>(bits_per_pixel);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BitmapObject>();
  b->surface = std::make_shared<Surface>(width, height, bpp);
  if (bits) {
    // Device bitmaps' rows are word-aligned.
    int src_stride = ((width * bpp + 15) / 16) * 2;
    // The stride includes padding, the copy does not: 3 pixels of 24 bits are 9 bytes in a 10-byte
    // source row. Going row by row lets the surface have another stride.
    int row_bytes = (width * bpp + 7) / 8;
    for (int y = 0; y < height; ++y)
      std::memcpy(b->surface->Row(y), static_cast<const std::uint8_t*>(bits) + static_cast<std::size_t>(y) * src_stride,
                  static_cast<std::size_t>(row_bytes));
  }
  if (bpp == 1) b->surface->ColorTable() = {RGB(0, 0, 0), RGB(255, 255, 255)};
  return AddGdiObject(b);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BitmapObject>();
  b->surface = std::make_shared<Surface>(width, height, 32);
  return AddGdiObject(b);
}

// Makes a bitmap whose pixels the caller reaches directly through *bits. The section and offset
// arguments are ignored, and only uncompressed formats are accepted.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto& h = info->bmiHeader;
  // A negative height marks a top-down image; its sign is passed on separately when the surface is
  // made.
  int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  int bpp = h.biBitCount;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || h.biCompression != BI_RGB ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BitmapObject>();
  b->surface = std::make_shared<Surface>(width, height, bpp, h.biHeight > 0);
  if (bpp <= 8) {
    // Zero means a full table. At 4 bits, 0 gives 16 entries, 5 gives 5, and 300 is cut to 16.
    std::size_t n = h.biClrUsed ? h.biClrUsed : (std::size_t{1} << bpp);
    n = std::min<std::size_t>(n, std::size_t{1} << bpp);
    auto& table = b->surface->ColorTable();
    table.assign(n, 0);
    // Here the table holds 16-bit palette indexes instead of colours. They are resolved once, so
    // selecting another palette later does not change the bitmap's table.
    if (usage == DIB_PAL_COLORS) {
      auto dc = FindDC(hdc);
      auto pal = dc ? FindGdiAs<PaletteObject>(dc->palette) : nullptr;
      const auto* idx = reinterpret_cast<const WORD*>(info->bmiColors);
      for (std::size_t i = 0; i < n; ++i) table[i] = pal ? TableColor(pal->colors, idx[i]) : TableColor({}, idx[i]);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const RGBQUAD& q = info->bmiColors[i];
        table[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
    }
    b->surface->has_own_colors = true;
  }
  if (bits) *bits = b->surface->Bits();
  return AddGdiObject(b);
}

// Copies the colours and drops the entries' flags; the caller's structure is not needed
// afterwards.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette) return nullptr;
  auto p = std::make_shared<PaletteObject>();
  for (WORD i = 0; i < palette->palNumEntries; ++i) {
    const PALETTEENTRY& e = palette->palPalEntry[i];
    p->colors.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
  }
  return AddGdiObject(p);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  auto dc = FindDC(hdc);
  if (!dc || !FindGdiAs<PaletteObject>(palette)) return nullptr;
  return std::exchange(dc->palette, palette);
}

// Maps nothing; it only reports how many colours the selected palette has.
UINT RealizePalette(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  auto p = FindGdiAs<PaletteObject>(dc->palette);
  return p ? static_cast<UINT>(p->colors.size()) : 0;
}

}  // namespace ce
