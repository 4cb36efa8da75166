// Lines, shapes, fills and the platform's frame pictures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "gdi_internal.h"

namespace ce::win {

namespace {

// Draws lines, shapes, fills and control pictures pixel by pixel onto a device context's target.
// The public drawing calls go through WithDC, which finds the context, refuses one without a
// target and holds the target's lock while the drawing runs; the helpers below lock nothing, and
// DrawSystemIcon, which takes the context directly, leaves locking to its caller. Pens and brushes
// are looked up from their handles at each call. Rectangles are half open: left and top are
// inside, right and bottom are outside.
struct PenInfo {
  bool visible = false;
  int width = 1;
  int style = PS_SOLID;
  COLORREF color = 0;
};

PenInfo CurrentPen(const DeviceContext& dc) {
  PenInfo p;
  auto pen = FindGdiAs<PenObject>(dc.pen);
  // A missing pen is treated like PS_NULL: visible stays false and the other fields are only
  // defaults.
  if (!pen || pen->style == PS_NULL) return p;
  p.visible = true;
  p.width = pen->width;
  p.style = pen->style;
  p.color = pen->color;
  return p;
}

void Dot(DeviceContext& dc, int x, int y, const PenInfo& pen) {
  if (pen.width <= 1) {
    dc.Plot(x, y, pen.color);
    return;
  }
  // The square is centred for odd widths (3 covers -1 to 1) and leans up and left for even ones (4
  // covers -2 to 1).
  int half = pen.width / 2;
  for (int dy = -half; dy < pen.width - half; ++dy)
    for (int dx = -half; dx < pen.width - half; ++dx) dc.Plot(x + dx, y + dy, pen.color);
}

// A line from (x0, y0) up to, not including, (x1, y1).
void Line(DeviceContext& dc, int x0, int y0, int x1, int y1, const PenInfo& pen) {
  if (!pen.visible) return;
  // Bresenham's algorithm for all directions. dy is kept negative so that a single err serves both
  // axes.
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int n = 0;
  // Equal end points draw nothing.
  while (x0 != x1 || y0 != y1) {
    // Dashes are four steps on and four off, counted from the start of this line; the other
    // visible styles come out solid.
    if (pen.style != PS_DASH || (n / 4) % 2 == 0) Dot(dc, x0, y0, pen);
    ++n;
    // Both tests use the value from before either step, so one pass can move diagonally. From (0,
    // 0) to (4, 2) this draws (0, 0), (1, 1), (2, 1) and (3, 2).
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

COLORREF Invert(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

// Inverting reads the target first, so the pixel is mapped and checked here instead of going
// through Plot. A second inversion restores the colour, so callers must visit a pixel once per
// drawing.
void InvertPlot(DeviceContext& dc, int x, int y) {
  int tx = dc.X(x), ty = dc.Y(y);
  if (dc.Visible(tx, ty)) dc.target->Set(tx, ty, Invert(dc.target->Get(tx, ty)));
}

void HLine(DeviceContext& dc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0; x < x1; ++x) dc.Plot(x, y, c);
}
void VLine(DeviceContext& dc, int x, int y0, int y1, COLORREF c) {
  for (int y = y0; y < y1; ++y) dc.Plot(x, y, c);
}

// The later lines overwrite the shared corners: top right and bottom left end up in the
// bottom_right colour, and only the top left corner keeps top_left.
void Edge(DeviceContext& dc, const RECT& r, COLORREF top_left, COLORREF bottom_right) {
  HLine(dc, r.left, r.right, r.top, top_left);
  VLine(dc, r.left, r.top, r.bottom, top_left);
  HLine(dc, r.left, r.right, r.bottom - 1, bottom_right);
  VLine(dc, r.right - 1, r.top, r.bottom, bottom_right);
}

// Rows are zero-terminated strings and may differ in length; characters other than '#' leave the
// background alone. n must not exceed the number of rows.
void Glyph(DeviceContext& dc, int x, int y, const char* const* rows, int n, COLORREF c) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; rows[j][i]; ++i)
      if (rows[j][i] == '#') dc.Plot(x + i, y + j, c);
}

}  // namespace

void DrawSystemIcon(DeviceContext& dc, int x, int y, int size, int which) {
  // Message box pictures, drawn for their size so that a 32-pixel one reads
  // at a glance: a red stop sign with a white cross, a yellow warning
  // triangle with a black exclamation mark, and blue circles with a white
  // question mark or a white i. Strokes are a tenth of the size.
  const int stroke = std::max(1, (size + 5) / 10);
  // The centre in pixel coordinates, which falls between two pixels for an even size: 15.5 for 32,
  // with a radius of 16.
  const double c = (size - 1) / 2.0, r = size / 2.0;
  auto plot = [&](int i, int j, COLORREF col) {
    if (i >= 0 && j >= 0 && i < size && j < size) dc.Plot(x + i, y + j, col);
  };
  // Edges are rounded and half open. At size 32 the stroke is 3, so a centred bar runs from 14.5
  // to 17.5, which rounds to columns 15, 16 and 17.
  auto block = [&](double left, double top, double right, double bottom, COLORREF col) {
    for (int j = static_cast<int>(std::lround(top)); j < static_cast<int>(std::lround(bottom)); ++j)
      for (int i = static_cast<int>(std::lround(left)); i < static_cast<int>(std::lround(right)); ++i) plot(i, j, col);
  };
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  if (which == kPictureExclamation) {
    const COLORREF fill = RGB(250, 210, 0);
    // The tip is on row 1, where the half width is 0. Starting there also means size 1 never
    // reaches the division by size - 1.
    for (int j = 1; j < size; ++j)
      for (int i = 0; i < size; ++i) {
        double half = (j - 1) * r / (size - 1);  // the triangle's half width on this row
        double dx = std::abs(i - c);
        if (dx > half + 0.5) continue;
        // The border is black along both slopes and across the whole bottom row.
        bool edge = dx > half - 1 || j == size - 1;
        plot(i, j, edge ? black : fill);
      }
    block(c + 0.5 - stroke / 2.0, size * 0.35, c + 0.5 + stroke / 2.0, size * 0.70, black);
    block(c + 0.5 - stroke / 2.0, size * 0.76, c + 0.5 + stroke / 2.0, size * 0.76 + stroke, black);
    return;
  }
  const COLORREF fill = which == kPictureStop ? RGB(210, 0, 0) : RGB(0, 70, 200);
  const COLORREF rim = which == kPictureStop ? RGB(120, 0, 0) : RGB(0, 35, 120);
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      double d = std::hypot(i - c, j - c);
      // The outermost pixel of the radius is the rim: at size 32, distances above 14.75 and up to
      // 15.75.
      if (d <= r - 0.25) plot(i, j, d > r - 1.25 ? rim : fill);
    }
  switch (which) {
    case kPictureStop:
      // A cross over the middle half.
      for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
          double dx = i - c, dy = j - c;
          if (std::abs(dx) > size * 0.25 || std::abs(dy) > size * 0.25) continue;
          // Two diagonal bands. At size 32 the limit is 2.25, so each covers five pixels along a
          // row, a little over three across the stroke.
          if (std::abs(dx - dy) < stroke * 0.75 || std::abs(dx + dy) < stroke * 0.75) plot(i, j, white);
        }
      break;
    case kPictureQuestion: {
      // A hook over the upper half, a stem, a dot.
      double hook = size * 0.17;
      for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
          double d = std::hypot(i - c, j - size * 0.38);
          // Leaves out the lower left quarter of the ring, which turns it into a hook.
          bool upper_or_right = j < size * 0.38 || i > c;
          if (upper_or_right && std::abs(d - hook) < stroke / 2.0 + 0.25) plot(i, j, white);
        }
      // The stem starts where the ring ends: at size 32 the ring's middle line bottoms out near
      // row 17.6 and the stem fills rows 17 to 20.
      block(c + 0.5 - stroke / 2.0, size * 0.52, c + 0.5 + stroke / 2.0, size * 0.66, white);
      block(c + 0.5 - stroke / 2.0, size * 0.72, c + 0.5 + stroke / 2.0, size * 0.72 + stroke, white);
      break;
    }
    // Any other value of which gets this picture on the blue circle.
    default:
      // An i: its dot and its stem.
      block(c + 0.5 - stroke / 2.0, size * 0.20, c + 0.5 + stroke / 2.0, size * 0.20 + stroke, white);
      block(c + 0.5 - stroke / 2.0, size * 0.38, c + 0.5 + stroke / 2.0, size * 0.78, white);
      break;
  }
}

}  // namespace ce::win

namespace ce {

using namespace win;

namespace {
template <class F>
BOOL WithDC(HDC hdc, F&& f) {
  // The result says only that there was a target to draw on; f may return early or draw nothing
  // and the call still gives 1.
  auto dc = FindDC(hdc);
  if (!dc || !dc->target) return 0;
  std::lock_guard lk(dc->target->Mutex());
  f(*dc);
  return 1;
}
}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  auto dc = FindDC(hdc);
  // Only the context's position changes, so neither a target nor its lock is needed.
  if (!dc) return 0;
  if (old) *old = dc->pos;
  dc->pos = POINT{x, y};
  return 1;
}

BOOL LineTo(HDC hdc, int x, int y) {
  return WithDC(hdc, [&](DeviceContext& dc) {
    Line(dc, dc.pos.x, dc.pos.y, x, y, CurrentPen(dc));
    // The position moves even when the pen is invisible. The end pixel is left undrawn for the
    // next LineTo, which starts on it.
    dc.pos = POINT{x, y};
  });
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return 0;
  return WithDC(hdc, [&](DeviceContext& dc) {
    PenInfo pen = CurrentPen(dc);
    // Works from the given points alone and leaves the context's position as it was. The dash
    // count starts afresh on each segment.
    for (int i = 1; i < count; ++i) Line(dc, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, pen);
    Dot(dc, points[count - 1].x, points[count - 1].y, pen);
  });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return WithDC(hdc, [&](DeviceContext& dc) {
    PenInfo pen = CurrentPen(dc);
    COLORREF fill;
    // The fill stays clear of the outline: with a pen of 1, a rectangle from 0 to 10 is filled
    // from 1 to 9. Without a pen it is filled to its edges.
    int inset = pen.visible ? pen.width : 0;
    if (BrushColor(dc.brush, &fill)) dc.Fill(RECT{left + inset, top + inset, right - inset, bottom - inset}, fill);
    if (pen.visible) {
      // A thick outline is a set of nested one-pixel frames growing inwards, so it never leaves
      // the rectangle.
      for (int k = 0; k < pen.width; ++k) {
        HLine(dc, left + k, right - k, top + k, pen.color);
        HLine(dc, left + k, right - k, bottom - 1 - k, pen.color);
        VLine(dc, left + k, top + k, bottom - k, pen.color);
        VLine(dc, right - 1 - k, top + k, bottom - k, pen.color);
      }
    }
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return WithDC(hdc, [&](DeviceContext& dc) {
    PenInfo pen = CurrentPen(dc);
    COLORREF fill;
    bool filled = BrushColor(dc.brush, &fill);
    // Centre and radii are set so that edge pixels fall just inside: from 0 to 10 the centre is
    // 4.5 and the radius 5, which puts pixel 0 at -0.9.
    double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
    double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    // An empty or inverted rectangle draws nothing, and the divisions below need positive radii.
    if (rx <= 0 || ry <= 0) return;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        double nx = (x - cx) / rx, ny = (y - cy) / ry;
        double d = nx * nx + ny * ny;
        if (d > 1.0) continue;
        double inner_rx = rx - pen.width, inner_ry = ry - pen.width;
        // The outline is what lies outside an inner ellipse smaller by the pen's width. A pen as
        // wide as a radius leaves no inner ellipse, so everything is outline; testing that first
        // also avoids dividing by zero.
        bool edge = pen.visible && (inner_rx <= 0 || inner_ry <= 0 ||
                                    ((x - cx) / inner_rx) * ((x - cx) / inner_rx) +
                                            ((y - cy) / inner_ry) * ((y - cy) / inner_ry) >
                                        1.0);
        if (edge)
          dc.Plot(x, y, pen.color);
        else if (filled)
          dc.Plot(x, y, fill);
      }
  });
}

int FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
  if (!r) return 0;
  COLORREF c;
  // A brush without a colour has nothing to paint, which counts as success before the context is
  // even looked up.
  if (!BrushColor(brush, &c)) return 1;
  return WithDC(hdc, [&](DeviceContext& dc) { dc.Fill(*r, c); });
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
  if (!r) return 0;
  COLORREF c;
  if (!BrushColor(brush, &c)) return 1;
  // The frame is one pixel wide, just inside the rectangle, and takes its colour from the brush;
  // the context's pen plays no part.
  return WithDC(hdc, [&](DeviceContext& dc) { Edge(dc, *r, c, c); });
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  return WithDC(hdc, [&](DeviceContext& dc) {
    RECT r{x, y, x + w, y + h};
    COLORREF c = 0;
    switch (rop) {
      case BLACKNESS:
        dc.Fill(r, RGB(0, 0, 0));
        break;
      case WHITENESS:
        dc.Fill(r, RGB(255, 255, 255));
        break;
      case PATCOPY:
        // Without a brush colour the target stays as it is.
        if (BrushColor(dc.brush, &c)) dc.Fill(r, c);
        break;
      case DSTINVERT:
        // Each pixel is inverted once, so repeating the call restores the picture.
        for (int j = y; j < y + h; ++j)
          for (int i = x; i < x + w; ++i) InvertPlot(dc, i, j);
        break;
      default:
        break;
    }
  });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  // The answer when there is no target or the pixel isn't visible; RGB leaves the top byte zero,
  // so it can't be mistaken for a colour.
  COLORREF result = 0xFFFFFFFF;
  WithDC(hdc, [&](DeviceContext& dc) {
    int tx = dc.X(x), ty = dc.Y(y);
    if (!dc.Visible(tx, ty)) return;
    dc.target->Set(tx, ty, color);
    // Read back because a surface with few colours may store something other than the colour asked
    // for.
    result = dc.target->Get(tx, ty);
  });
  return result;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  COLORREF result = 0xFFFFFFFF;
  WithDC(hdc, [&](DeviceContext& dc) {
    int tx = dc.X(x), ty = dc.Y(y);
    if (dc.Visible(tx, ty)) result = dc.target->Get(tx, ty);
  });
  return result;
}

BOOL DrawFocusRect(HDC hdc, const RECT* r) {
  if (!r) return 0;
  return WithDC(hdc, [&](DeviceContext& dc) {
    // Every second pixel is inverted, so drawing the same rectangle again removes it.
    for (int x = r->left; x < r->right; x += 2) {
      InvertPlot(dc, x, r->top);
      InvertPlot(dc, x, r->bottom - 1);
    }
    // Starts two below the top and stops before the bottom row, so that no corner is inverted
    // twice. For (0, 0, 10, 6) the sides get rows 2 and 4.
    for (int y = r->top + 2; y < r->bottom - 1; y += 2) {
      InvertPlot(dc, r->left, y);
      InvertPlot(dc, r->right - 1, y);
    }
  });
}

BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags) {
  if (!r) return 0;
  return WithDC(hdc, [&](DeviceContext& dc) {
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW),
             dark = GetSysColor(COLOR_3DDKSHADOW), face = GetSysColor(COLOR_3DLIGHT);
    auto one = [&](RECT& rr, COLORREF tl, COLORREF br) {
      if (flags & BF_TOP) HLine(dc, rr.left, rr.right, rr.top, tl);
      if (flags & BF_LEFT) VLine(dc, rr.left, rr.top, rr.bottom, tl);
      if (flags & BF_BOTTOM) HLine(dc, rr.left, rr.right, rr.bottom - 1, br);
      if (flags & BF_RIGHT) VLine(dc, rr.right - 1, rr.top, rr.bottom, br);
      // Each ring shrinks the caller's rectangle on all four sides, including sides the flags
      // leave undrawn.
      InflateRect(&rr, -1, -1);
    };
    // Outer rings must come before inner ones, since each is drawn at the current rectangle. An
    // outer and an inner bit together turn (0, 0, 20, 20) into (2, 2, 18, 18).
    if (edge & BDR_RAISEDOUTER) one(*r, face, dark);
    if (edge & BDR_SUNKENOUTER) one(*r, shadow, light);
    if (edge & BDR_RAISEDINNER) one(*r, light, shadow);
    if (edge & BDR_SUNKENINNER) one(*r, dark, face);
  });
}

BOOL DrawFrameControl(HDC hdc, RECT* r, UINT kind, UINT state) {
  if (!r) return 0;
  return WithDC(hdc, [&](DeviceContext& dc) {
    COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
             shadow = GetSysColor(COLOR_BTNSHADOW), black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    // A copy, so unlike DrawEdge this leaves the caller's rectangle unchanged.
    RECT rr = *r;
    bool pushed = (state & DFCS_PUSHED) != 0;
    // Push buttons are picked out first, then radio buttons; what remains of DFC_BUTTON is drawn
    // as a check box.
    if (kind == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONPUSH) {
      dc.Fill(rr, face);
      // A pushed button has uniform rings; a raised one is lit from the top left and shaded at the
      // bottom right.
      if (pushed) {
        Edge(dc, rr, black, black);
        InflateRect(&rr, -1, -1);
        Edge(dc, rr, shadow, shadow);
      } else {
        Edge(dc, rr, light, black);
        InflateRect(&rr, -1, -1);
        Edge(dc, rr, face, shadow);
      }
      return;
    }
    if (kind == DFC_BUTTON && (state & DFCS_BUTTONRADIO)) {
      // The largest square that fits, placed at the top left corner.
      int size = std::min(rr.right - rr.left, rr.bottom - rr.top);
      double c = (size - 1) / 2.0;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          double d = (x - c) * (x - c) + (y - c) * (y - c);
          // Compares squared distances, so no root is needed. At size 13 c is 6: up to 36 is
          // inside, and from 25 on it is the rim.
          if (d <= c * c) dc.Plot(rr.left + x, rr.top + y, (d >= (c - 1) * (c - 1)) ? shadow : (pushed ? face : white));
          // Plotted after the fill so that the mark lies on top of it.
          if ((state & DFCS_CHECKED) && d <= (c / 2.5) * (c / 2.5)) dc.Plot(rr.left + x, rr.top + y, black);
        }
      return;
    }
    if (kind == DFC_BUTTON) {  // check box
      int size = std::min(rr.right - rr.left, rr.bottom - rr.top);
      RECT box{rr.left, rr.top, rr.left + size, rr.top + size};
      dc.Fill(box, pushed || (state & DFCS_INACTIVE) ? face : white);
      Edge(dc, box, shadow, light);
      if (state & DFCS_CHECKED) {
        // The tick keeps three pixels from each side, so a box of six pixels or less gets none.
        int s = size - 6;
        for (int i = 0; i < s; ++i) {
          int x = box.left + 3 + i;
          // Down for the first third, then up. At size 13 s is 7: the rows below the box's top are
          // 6, 7, then 8 at the turn, climbing to 4.
          int y = i < s / 3 ? box.top + 3 + s / 2 + i : box.top + 3 + s / 2 + s / 3 - (i - s / 3);
          dc.Plot(x, y, black);
          dc.Plot(x, y - 1, black);
        }
      }
      return;
    }
    if (kind == DFC_MENU && (state & 0xFF) == DFCS_MENUCHECK) {
      static const char* const kCheck[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
      int w = rr.right - rr.left, h = rr.bottom - rr.top;
      // The mark is centred, and only its own pixels are drawn, so the menu's background stays.
      Glyph(dc, rr.left + (w - 7) / 2, rr.top + (h - 7) / 2, kCheck, 7, GetSysColor(COLOR_MENUTEXT));
      return;
    }
    if (kind == DFC_CAPTION) {
      dc.Fill(rr, face);
      Edge(dc, rr, light, black);
      static const char* const kClose[] = {"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"};
      static const char* const kHelp[] = {".###.", "#...#", "...#.", "..#..", "..#..", ".....", "..#.."};
      static const char* const kOk[] = {".##..#..#", "#..#.#.#.", "#..#.##..", "#..#.#.#.", ".##..#..#"};
      int w = rr.right - rr.left, h = rr.bottom - rr.top;
      // The offsets and row counts must match the pictures: 9 by 5 for OK, 5 by 7 for help, 7 by 7
      // for close, which also serves the remaining caption states.
      if ((state & 0xFF) == DFCS_CAPTIONOKBTN)
        Glyph(dc, rr.left + (w - 9) / 2, rr.top + (h - 5) / 2, kOk, 5, black);
      else if ((state & 0xFF) == DFCS_CAPTIONHELP)
        Glyph(dc, rr.left + (w - 5) / 2, rr.top + (h - 7) / 2, kHelp, 7, black);
      else
        Glyph(dc, rr.left + (w - 7) / 2, rr.top + (h - 7) / 2, kClose, 7, black);
      return;
    }
    // Kinds and states not handled above become a plain rectangle in the face colour.
    dc.Fill(rr, face);
  });
}

}  // namespace ce
