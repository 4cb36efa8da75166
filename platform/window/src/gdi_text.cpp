// Text output and measurement with the built-in font.
#include <algorithm>
#include <mutex>

#include "gdi_internal.h"

namespace ce {

using namespace win;

namespace {

bool IsBold(const DeviceContext& dc) {
  auto f = FindGdiAs<FontObject>(dc.font);
  return f && f->Bold();
}

// Removes the '&' marks of mnemonics ("&&" is one '&').
std::u16string StripPrefix(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') out.push_back(u'&'), ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  auto dc = FindDC(hdc);
  if (!dc || !tm) return 0;
  bool bold = IsBold(*dc);
  *tm = TEXTMETRIC{kCellHeight, 9, 3, 0, 0, kCellWidth, 2 * kCellWidth, bold ? FW_BOLD : FW_NORMAL};
  return 1;
}

BOOL GetTextExtentPoint32(HDC hdc, std::u16string_view text, SIZE* size) {
  auto dc = FindDC(hdc);
  if (!dc || !size) return 0;
  *size = SIZE{TextWidth(text, IsBold(*dc)), kCellHeight};
  return 1;
}

BOOL TextOut(HDC hdc, int x, int y, std::u16string_view text) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->target) return 0;
  std::lock_guard lk(dc->target->Mutex());
  DrawTextLine(*dc, x, y, text, IsBold(*dc));
  return 1;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* r, std::u16string_view text, const int* dx) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->target) return 0;
  std::lock_guard lk(dc->target->Mutex());
  RECT saved = dc->clip;
  if (r && (options & ETO_OPAQUE)) dc->Fill(*r, dc->bk_color);
  if (r && (options & ETO_CLIPPED)) {
    RECT t{dc->X(r->left), dc->Y(r->top), dc->X(r->right), dc->Y(r->bottom)};
    IntersectRect(&dc->clip, &saved, &t);
  }
  bool bold = IsBold(*dc);
  if (dx) {
    int cx = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
      DrawTextLine(*dc, cx, y, text.substr(i, 1), bold);
      cx += dx[i];
    }
  } else {
    DrawTextLine(*dc, x, y, text, bold);
  }
  dc->clip = saved;
  return 1;
}

int DrawText(HDC hdc, std::u16string_view text, RECT* r, UINT format) {
  auto dc = FindDC(hdc);
  if (!dc || !r) return 0;
  bool bold = IsBold(*dc);
  std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(text) : StripPrefix(text);
  int width = r->right - r->left;
  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : shown)
      if (c != u'\r' && c != u'\n') one.push_back(c);
    lines.push_back(one);
  } else {
    lines = WrapText(shown, width, (format & DT_WORDBREAK) != 0, bold);
  }
  int height = static_cast<int>(lines.size()) * kCellHeight;
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, TextWidth(l, bold));
    r->right = r->left + widest;
    r->bottom = r->top + height;
    return height;
  }
  if (!dc->target) return 0;
  std::lock_guard lk(dc->target->Mutex());
  RECT saved = dc->clip;
  if (!(format & DT_NOCLIP)) {
    RECT t{dc->X(r->left), dc->Y(r->top), dc->X(r->right), dc->Y(r->bottom)};
    IntersectRect(&dc->clip, &saved, &t);
  }
  int y = r->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = r->top + (r->bottom - r->top - kCellHeight) / 2;
    if (format & DT_BOTTOM) y = r->bottom - kCellHeight;
  }
  for (auto& l : lines) {
    int w = TextWidth(l, bold);
    int x = r->left;
    if (format & DT_CENTER) x = r->left + (width - w) / 2;
    if (format & DT_RIGHT) x = r->right - w;
    DrawTextLine(*dc, x, y, l, bold);
    y += kCellHeight;
  }
  dc->clip = saved;
  return height;
}

}  // namespace ce
