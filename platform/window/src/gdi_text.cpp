// Text output and measurement in the font selected into the context.
#include <algorithm>
#include <mutex>

#include "gdi_internal.h"
#include "screen_font.h"

namespace ce {

using namespace win;

namespace {

// Removes the '&' marks of mnemonics ("&&" is one '&').
std::u16string StripPrefix(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      // "A&&B" gives "A&B" and "&File" gives "File"; a mark at the very end is dropped.
      if (i + 1 < text.size() && text[i + 1] == u'&') out.push_back(u'&'), ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Runs `draw` with the target's pixels locked and the clip narrowed to `r`
// (logical coordinates) when asked.
template <class F>
void Clipped(DeviceContext& dc, const RECT* r, F draw) {
  // Callers check that there is a target before they get here.
  std::lock_guard lk(dc.target->Mutex());
  // Drawing reads the clip from the context, so it is narrowed in place and put back afterwards.
  // Intersecting means r can only shrink it.
  RECT saved = dc.clip;
  if (r) {
    RECT t{dc.X(r->left), dc.Y(r->top), dc.X(r->right), dc.Y(r->bottom)};
    IntersectRect(&dc.clip, &saved, &t);
  }
  draw();
  dc.clip = saved;
}

}  // namespace

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  auto dc = FindDC(hdc);
  if (!dc || !tm) return 0;
  auto f = FontOf(*dc);
  *tm = TEXTMETRIC{f->Height(), f->Ascent(), f->Descent(), 0, 0, f->AverageWidth(), f->MaxWidth(), f->Weight()};
  return 1;
}

BOOL GetTextExtentPoint32(HDC hdc, std::u16string_view text, SIZE* size) {
  auto dc = FindDC(hdc);
  if (!dc || !size) return 0;
  auto f = FontOf(*dc);
  *size = SIZE{f->Width(text), f->Height()};
  return 1;
}

BOOL TextOut(HDC hdc, int x, int y, std::u16string_view text) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->target) return 0;
  auto f = FontOf(*dc);
  Clipped(*dc, nullptr, [&] { f->Draw(*dc, x, y, text); });
  return 1;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* r, std::u16string_view text, const int* dx) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->target) return 0;
  auto f = FontOf(*dc);
  Clipped(*dc, r && (options & ETO_CLIPPED) ? r : nullptr, [&] {
    // Filled before the text, which would otherwise be covered. The fill obeys the narrowed clip
    // too.
    if (r && (options & ETO_OPAQUE)) dc->Fill(*r, dc->bk_color);
    if (!dx) {
      f->Draw(*dc, x, y, text);
      return;
    }
    // dx must hold one advance for each UTF-16 unit and replaces the font's own widths: x = 10
    // with {7, 5} starts the characters at 10 and 17.
    int cx = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
      f->Draw(*dc, cx, y, text.substr(i, 1));
      cx += dx[i];
    }
  });
  return 1;
}

int DrawText(HDC hdc, std::u16string_view text, RECT* r, UINT format) {
  auto dc = FindDC(hdc);
  if (!dc || !r) return 0;
  auto f = FontOf(*dc);
  std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(text) : StripPrefix(text);
  int width = r->right - r->left;
  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    // Line breaks are removed, not replaced by spaces, so the words around them join.
    std::u16string one;
    for (char16_t c : shown)
      if (c != u'\r' && c != u'\n') one.push_back(c);
    lines.push_back(one);
  } else {
    lines = WrapText(*f, shown, width, (format & DT_WORDBREAK) != 0);
  }
  int line_height = f->Height();
  int height = static_cast<int>(lines.size()) * line_height;
  // Measuring keeps left and top, fits right and bottom to the text and draws nothing, so it needs
  // no target.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, f->Width(l));
    r->right = r->left + widest;
    r->bottom = r->top + height;
    return height;
  }
  if (!dc->target) return 0;
  int y = r->top;
  if (format & DT_SINGLELINE) {
    // A 12-pixel line between 20 and 50 starts at 29 when centred and at 38 at the bottom. Bottom
    // wins if both flags are set.
    if (format & DT_VCENTER) y = r->top + (r->bottom - r->top - line_height) / 2;
    if (format & DT_BOTTOM) y = r->bottom - line_height;
  }
  Clipped(*dc, (format & DT_NOCLIP) ? nullptr : r, [&] {
    for (auto& l : lines) {
      int w = f->Width(l);
      int x = r->left;
      // Each line is placed by its own width; DT_RIGHT is tested later and overrides DT_CENTER.
      if (format & DT_CENTER) x = r->left + (width - w) / 2;
      if (format & DT_RIGHT) x = r->right - w;
      f->Draw(*dc, x, y, l);
      y += line_height;
    }
  });
  return height;
}

}  // namespace ce
