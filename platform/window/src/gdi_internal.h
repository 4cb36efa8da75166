// Inside the drawing service: the objects behind GDI handles and device
// contexts.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "ce/gdi.h"
#include "surface.h"

namespace ce::win {

enum class GdiKind { kPen = 1, kBrush = 2, kPalette = 5, kFont = 6, kBitmap = 7, kIcon = 8 };

struct GdiObject {
  explicit GdiObject(GdiKind k) : kind(k) {}
  virtual ~GdiObject() = default;
  GdiKind kind;
  bool stock = false;
};

struct PenObject : GdiObject {
  PenObject() : GdiObject(GdiKind::kPen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(GdiKind::kBrush) {}
  COLORREF color = 0;
  bool hollow = false;
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(GdiKind::kFont) {}
  LOGFONT lf{};
  bool Bold() const { return lf.lfWeight >= FW_BOLD; }
};

struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(GdiKind::kBitmap) {}
  std::shared_ptr<Surface> surface;
};

struct PaletteObject : GdiObject {
  PaletteObject() : GdiObject(GdiKind::kPalette) {}
  std::vector<COLORREF> colors;
};

// An icon: colour pixels and which of them are opaque.
struct IconObject : GdiObject {
  IconObject() : GdiObject(GdiKind::kIcon) {}
  std::shared_ptr<Surface> image;  // 32 bits
  std::vector<std::uint8_t> opaque;  // one byte per pixel, row by row
};

HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> FindGdiAs(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(FindGdiObject(handle));
}

// A brush's colour; false for a hollow or unknown brush. Understands the
// system colour forms of class backgrounds.
bool BrushColor(HBRUSH brush, COLORREF* color);

struct DeviceContext {
  std::shared_ptr<Surface> target;
  HWND window = nullptr;  // window contexts
  bool memory = false;
  POINT origin{};  // logical (0, 0) in target coordinates
  RECT clip{};     // in target coordinates
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  COLORREF text_color = 0x000000;
  COLORREF bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  POINT pos{};
  struct Saved;
  std::vector<std::shared_ptr<Saved>> saved;

  // Logical to target coordinates.
  int X(int x) const { return x + origin.x; }
  int Y(int y) const { return y + origin.y; }
  bool Visible(int tx, int ty) const {
    return tx >= clip.left && tx < clip.right && ty >= clip.top && ty < clip.bottom && target &&
           target->Contains(tx, ty);
  }
  // Fills a logical rectangle, clipped.
  void Fill(const RECT& logical, COLORREF c);
  void Plot(int x, int y, COLORREF c) {
    int tx = X(x), ty = Y(y);
    if (Visible(tx, ty)) target->Set(tx, ty, c);
  }
};

std::shared_ptr<DeviceContext> FindDC(HDC dc);
HDC AddDC(std::shared_ptr<DeviceContext> dc);
// A context on a window's surface: the client area, or the whole window.
HDC WindowDC(HWND hwnd, bool client_only);

// Dialog units: the system font's average character width and line height
// (a dialog unit is a quarter of the one, an eighth of the other).
inline constexpr int kCellWidth = 6;
inline constexpr int kCellHeight = 12;

// The pictures of message boxes.
inline constexpr int kPictureStop = 1;
inline constexpr int kPictureQuestion = 2;
inline constexpr int kPictureExclamation = 3;
inline constexpr int kPictureInformation = 4;
void DrawSystemIcon(DeviceContext& dc, int x, int y, int size, int which);

}  // namespace ce::win
