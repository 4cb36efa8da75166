// Icons, bitmaps and cursors from the resources defined in code, and the
// platform's own icons.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "ce/last_error.h"
#include "ce/resource.h"
#include "gdi_internal.h"
#include "screen_font.h"

namespace ce {

using namespace win;

namespace {

// Draws pixel art into a surface of (w, h), scaled to the nearest pixel; the
// opaque map records which pixels the art sets.
void PaintArt(const PixelArt& art, Surface& s, std::vector<std::uint8_t>* opaque, COLORREF background) {
  // Rows may differ in length, so the widest sets the width that is scaled.
  int aw = 0, ah = static_cast<int>(art.rows.size());
  for (auto& row : art.rows) aw = std::max<int>(aw, static_cast<int>(row.size()));
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      bool set = false;
      COLORREF c = background;
      // Art without any pixels skips the division and lookup, leaving the whole surface in the
      // background colour.
      if (aw > 0 && ah > 0) {
        // Integer scaling that stays inside the art: 16 columns on a 32-pixel surface map x = 31
        // to 31 * 16 / 32 = 15, the last column.
        int u = x * aw / s.Width(), v = y * ah / s.Height();
        const std::string& row = art.rows[static_cast<std::size_t>(v)];
        // Cells beyond the end of a short row, like characters the palette does not list, keep the
        // background and count as not set.
        if (u < static_cast<int>(row.size())) {
          auto it = art.palette.find(row[static_cast<std::size_t>(u)]);
          if (it != art.palette.end()) {
            c = it->second;
            set = true;
          }
        }
      }
      s.Set(x, y, c);
      // Stored row by row, so the caller must have sized the map to width times height beforehand.
      if (opaque) (*opaque)[static_cast<std::size_t>(y) * s.Width() + x] = set ? 1 : 0;
    }
}

// What a person calls an icon resource: its number or its name.
std::u16string ResourceText(const ResourceId& id) {
  if (!id.IsNumber()) return id.Name();
  const std::string n = std::to_string(id.Number());
  return std::u16string(n.begin(), n.end());
}

// Builds a new square icon on each call, from the resource's pixel art or, without art, from its
// label and two colours.
HICON MakeIcon(const IconResource& res, const ResourceId& id, int size) {
  auto icon = std::make_shared<IconObject>();
  icon->resource = ResourceText(id);
  icon->image = std::make_shared<Surface>(size, size);
  // Starts wholly transparent; the branches below mark what is drawn.
  icon->opaque.assign(static_cast<std::size_t>(size) * size, 0);
  if (!res.art.rows.empty()) {
    PaintArt(res.art, *icon->image, &icon->opaque, RGB(255, 255, 255));
  } else {
    // A framed square with the label, drawn at 16 x 16 and scaled.
    auto small = std::make_shared<Surface>(16, 16);
    DeviceContext dc;
    dc.target = small;
    dc.clip = RECT{0, 0, 16, 16};
    dc.Fill(RECT{0, 0, 16, 16}, res.paper);
    for (int i = 0; i < 16; ++i) {
      dc.Plot(i, 0, res.ink);
      dc.Plot(i, 15, res.ink);
      dc.Plot(0, i, res.ink);
      dc.Plot(15, i, res.ink);
    }
    dc.text_color = res.ink;
    dc.bk_mode = TRANSPARENT;
    auto font = SystemFont();
    int w = font->Width(res.label);
    // Centres the label: a width of 6 gives (16 - 6) / 2 + 1 = 6, the extra pixel moving it
    // slightly right.
    font->Draw(dc, (16 - w) / 2 + 1, (16 - font->Height()) / 2, res.label);
    // Each target pixel takes the nearest one of the small picture: at size 32, x = 31 reads
    // column 15, so the frame stays on the edge.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) icon->image->Set(x, y, small->Get(x * 16 / size, y * 16 / size));
    // The square has its own paper colour, so no pixel of it is transparent.
    std::fill(icon->opaque.begin(), icon->opaque.end(), 1);
  }
  return AddGdiObject(icon);
}

// Draws one of the platform's icons. Ids outside the four message pictures, including 0, give the
// application picture.
HICON MakeSystemIcon(int id, int size) {
  auto icon = std::make_shared<IconObject>();
  icon->image = std::make_shared<Surface>(size, size);
  icon->opaque.assign(static_cast<std::size_t>(size) * size, 0);
  DeviceContext dc;
  dc.target = icon->image;
  dc.clip = RECT{0, 0, size, size};
  dc.Fill(RECT{0, 0, size, size}, RGB(255, 255, 255));
  int picture = id == IDI_HAND           ? kPictureStop
                : id == IDI_QUESTION     ? kPictureQuestion
                : id == IDI_EXCLAMATION  ? kPictureExclamation
                : id == IDI_ASTERISK     ? kPictureInformation
                                         : 0;
  if (picture) {
    // What the picture leaves in this colour stays transparent (its white
    // marks do not).
    constexpr COLORREF kClear = RGB(1, 2, 3);
    // The surface is first flooded with a marker colour, and whatever still has it after drawing
    // counts as transparent. The picture must therefore not use that exact colour itself.
    dc.Fill(RECT{0, 0, size, size}, kClear);
    DrawSystemIcon(dc, 0, 0, size, picture);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        bool drawn = icon->image->Get(x, y) != kClear;
        icon->opaque[static_cast<std::size_t>(y) * size + x] = drawn;
        // The marker is replaced by white so that it does not show if the image is copied without
        // its opaque map.
        if (!drawn) icon->image->Set(x, y, RGB(255, 255, 255));
      }
  } else {
    // The application picture: a small window.
    dc.Fill(RECT{1, 2, size - 1, size - 2}, RGB(255, 255, 255));
    // The caption band is a fifth of the size, rounded down: 6 pixels at size 32, 3 at 16.
    dc.Fill(RECT{1, 2, size - 1, 2 + size / 5}, GetSysColor(COLOR_ACTIVECAPTION));
    for (int i = 1; i < size - 1; ++i) {
      dc.Plot(i, 2, 0);
      dc.Plot(i, size - 3, 0);
    }
    for (int j = 2; j < size - 2; ++j) {
      dc.Plot(1, j, 0);
      dc.Plot(size - 2, j, 0);
    }
    // Matches the frame drawn above: everything from the border inwards is opaque, and the strip
    // outside it stays transparent.
    for (int y = 2; y < size - 2; ++y)
      for (int x = 1; x < size - 1; ++x) icon->opaque[static_cast<std::size_t>(y) * size + x] = 1;
  }
  // Marks the icon as the platform's, since SystemIcon hands the same handle to every caller.
  icon->stock = true;
  icon->resource = ResourceText(id);
  return AddGdiObject(icon);
}

// The platform's icons are made once per size and never deleted.
HICON SystemIcon(int id, int size) {
  static std::mutex lock;
  static auto* made = new std::map<std::pair<int, int>, HICON>;
  // Held while the icon is drawn too, so two threads asking for the same one cannot both make it.
  std::lock_guard g(lock);
  // Indexing adds a null entry for a new pair of id and size, which the next line fills; an entry
  // still null is tried again on the next call.
  HICON& slot = (*made)[{id, size}];
  if (!slot) slot = MakeSystemIcon(id, size);
  return slot;
}

const IconResource* FindIcon(HINSTANCE instance, const ResourceId& id) {
  const Resources* r = FindResources(instance);
  if (!r) return nullptr;
  auto it = r->icons.find(id);
  return it == r->icons.end() ? nullptr : &it->second;
}

// One cursor for the whole process; atomic, as any thread may set it.
std::atomic<HCURSOR> g_cursor{nullptr};

}  // namespace

// Loads a bitmap at its natural size or an icon at the requested one; the flags are ignored, and
// any type but IMAGE_BITMAP is treated as an icon.
HGDIOBJ LoadImage(HINSTANCE instance, const ResourceId& id, UINT type, int cx, int cy, UINT) {
  if (type == IMAGE_BITMAP) return LoadBitmap(instance, id);
  // Icons are square, so the larger side decides: 16 x 32 gives 32. Zero or negative sizes become
  // 32, and 256 is the limit.
  int size = std::max(cx, cy);
  if (size <= 0) size = 32;
  size = std::min(size, 256);
  // With a null instance, the program's own icon of the same number goes before the platform's.
  if (instance == nullptr && id.IsNumber() && id.Number() >= IDI_APPLICATION && id.Number() <= IDI_ASTERISK &&
      !FindIcon(instance, id))
    return SystemIcon(id.Number(), size);
  const IconResource* res = FindIcon(instance, id);
  if (!res) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return MakeIcon(*res, id, size);
}

HICON LoadIcon(HINSTANCE instance, const ResourceId& id) { return LoadImage(instance, id, IMAGE_ICON, 32, 32, 0); }

HBITMAP LoadBitmap(HINSTANCE instance, const ResourceId& id) {
  const Resources* r = FindResources(instance);
  if (!r) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto it = r->bitmaps.find(id);
  if (it == r->bitmaps.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  int w = 0, h = static_cast<int>(it->second.rows.size());
  for (auto& row : it->second.rows) w = std::max<int>(w, static_cast<int>(row.size()));
  // A bitmap without pixels is reported as missing instead of making an empty surface.
  if (w == 0 || h == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto b = std::make_shared<BitmapObject>();
  b->surface = std::make_shared<Surface>(w, h);
  // Bitmaps carry no opaque map, so cells the art leaves unset simply come out white.
  PaintArt(it->second, *b->surface, nullptr, RGB(255, 255, 255));
  return AddGdiObject(b);
}

// The instance plays no part. A named cursor is treated as id 0 and so gets the application
// picture; the handle is shared and belongs to SystemIcon's table.
HCURSOR LoadCursor(HINSTANCE, const ResourceId& id) {
  // Cursors are not drawn; each standard one is a small picture all the same.
  return SystemIcon(id.IsNumber() ? id.Number() : 0, 16);
}

// Swaps in one atomic step and returns the previous cursor, so a caller can put it back later.
HCURSOR SetCursor(HCURSOR cursor) { return g_cursor.exchange(cursor); }

}  // namespace ce
