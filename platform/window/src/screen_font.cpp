#include "screen_font.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "font_files.h"
#include "gdi_internal.h"
#include "line_breaks.h"

namespace ce::win {

namespace {

constexpr int kSystemFontHeight = 12;  // pixels, the system font's em
constexpr int kTabCells = 4;           // a tab advances four average widths

}  // namespace

class ScreenFont::Impl {
 public:
  std::mutex lock;
  // The font's sources, each opened when first asked for a character (a
  // strike has nearly all: the outline behind it is seldom needed).
  std::vector<FontRequest> requests;
  std::vector<std::unique_ptr<GlyphSource>> sources;  // null until opened, or when it cannot be
  std::vector<bool> tried;
  std::unique_ptr<GlyphSource> builtin;                           // for characters no font file has
  std::map<std::string, std::unique_ptr<GlyphSource>> fallbacks;  // by file
  std::unordered_map<char16_t, std::unique_ptr<GlyphImage>> glyphs;
  const GlyphImage* ascii[128] = {};
  FontRequest base;  // the size and style every source shares

  GlyphSource* Source(std::size_t i) {
    if (!tried[i]) {
      tried[i] = true;
      sources[i] = OpenFreeTypeSource(requests[i]);
      if (!sources[i]) NoteUnreadable(requests[i].file);
    }
    return sources[i].get();
  }
  GlyphSource& Builtin() {
    if (!builtin) builtin = BuiltinSource(FontRequest{{}, base.em, base.bold, base.italic});
    return *builtin;
  }
};

ScreenFont::ScreenFont(FontChoice choice, const LOGFONT& lf)
    : choice_(std::move(choice)),
      underline_(lf.lfUnderline != 0),
      strike_out_(lf.lfStrikeOut != 0),
      impl_(std::make_unique<Impl>()) {
  impl_->base.em = choice_.sources.empty() ? kSystemFontHeight : choice_.sources.front().em;
  impl_->base.bold = choice_.bold;
  impl_->base.italic = lf.lfItalic != 0;
  impl_->requests = choice_.sources;
  impl_->sources.resize(impl_->requests.size());
  impl_->tried.assign(impl_->requests.size(), false);
  // The first source that opens gives the line's measures.
  GlyphSource* first = nullptr;
  for (std::size_t i = 0; i < impl_->requests.size() && !first; ++i) first = impl_->Source(i);
  if (!first) first = &impl_->Builtin();
  ascent_ = first->Ascent();
  descent_ = std::max(0, first->LineHeight() - ascent_);
  std::lock_guard g(impl_->lock);
  average_ = std::max(1, Glyph(u'x').advance);
  max_width_ = std::max({average_, Glyph(u'W').advance, Glyph(u'\u6F22').advance});
}

ScreenFont::~ScreenFont() = default;

const GlyphImage& ScreenFont::Glyph(char16_t c) {
  if (c < 128 && impl_->ascii[c]) return *impl_->ascii[c];
  auto it = impl_->glyphs.find(c);
  if (it != impl_->glyphs.end()) return *it->second;
  auto g = std::make_unique<GlyphImage>();
  if (c == u'\t') {
    g->advance = kTabCells * std::max(1, average_);
  } else if (c < 0x20 || c == 0x7F) {
    // Control characters take no room and leave no ink.
  } else {
    GlyphSource* source = nullptr;
    bool any_file = false;  // a font file of this font opened
    for (std::size_t i = 0; i < impl_->requests.size() && !source; ++i)
      if (GlyphSource* s = impl_->Source(i)) {
        any_file = true;
        if (s->Has(c)) source = s;
      }
    if (!source && any_file) {
      std::string file = FallbackFileFor(c);
      if (!file.empty()) {
        auto& slot = impl_->fallbacks[file];
        if (!slot) slot = OpenFreeTypeSource(FontRequest{file, impl_->base.em, impl_->base.bold, impl_->base.italic});
        if (slot && slot->Has(c)) source = slot.get();
      }
    }
    if (!source) source = &impl_->Builtin();
    *g = source->Render(c);
  }
  const GlyphImage* p = g.get();
  impl_->glyphs.emplace(c, std::move(g));
  if (c < 128) impl_->ascii[c] = p;
  return *p;
}

int ScreenFont::Advance(char16_t c) {
  std::lock_guard g(impl_->lock);
  return Glyph(c).advance;
}

int ScreenFont::Width(std::u16string_view text) {
  std::lock_guard g(impl_->lock);
  int w = 0;
  for (char16_t c : text) w += Glyph(c).advance;
  return w;
}

std::vector<int> ScreenFont::Offsets(std::u16string_view text) {
  std::lock_guard g(impl_->lock);
  std::vector<int> out(text.size() + 1, 0);
  for (std::size_t i = 0; i < text.size(); ++i) out[i + 1] = out[i] + Glyph(text[i]).advance;
  return out;
}

namespace {

// Puts ink of `coverage` (0..255) in colour `ink` at target pixel (tx, ty).
inline void Blend(Surface& s, int tx, int ty, COLORREF ink, std::uint8_t coverage) {
  if (coverage == 255) {
    s.Set(tx, ty, ink);
    return;
  }
  COLORREF old = s.Get(tx, ty);
  auto mix = [&](int a, int b) { return static_cast<BYTE>((a * coverage + b * (255 - coverage) + 127) / 255); };
  s.Set(tx, ty,
        RGB(mix(GetRValue(ink), GetRValue(old)), mix(GetGValue(ink), GetGValue(old)),
            mix(GetBValue(ink), GetBValue(old))));
}

}  // namespace

void ScreenFont::Draw(DeviceContext& dc, int x, int y, std::u16string_view text) {
  if (!dc.target) return;
  Surface& s = *dc.target;
  RECT bounds{0, 0, s.Width(), s.Height()};
  RECT clip;
  if (!IntersectRect(&clip, &dc.clip, &bounds)) return;
  std::lock_guard g(impl_->lock);
  int width = 0;
  for (char16_t c : text) width += Glyph(c).advance;
  if (dc.bk_mode == OPAQUE) dc.Fill(RECT{x, y, x + width, y + Height()}, dc.bk_color);
  COLORREF ink = dc.text_color;
  std::uint8_t ink_bytes[4] = {GetBValue(ink), GetGValue(ink), GetRValue(ink), 0};
  bool direct = s.BitsPerPixel() == 32;
  int pen = dc.X(x);
  int baseline = dc.Y(y) + ascent_;
  for (char16_t c : text) {
    const GlyphImage& gl = Glyph(c);
    int gx = pen + gl.left, gy = baseline - gl.top;
    int x0 = std::max<int>(gx, clip.left), x1 = std::min<int>(gx + gl.width, clip.right);
    int y0 = std::max<int>(gy, clip.top), y1 = std::min<int>(gy + gl.height, clip.bottom);
    for (int ty = y0; ty < y1; ++ty) {
      const std::uint8_t* cov = gl.coverage.data() + static_cast<std::size_t>(ty - gy) * gl.width - gx;
      std::uint8_t* row = direct ? s.Row(ty) : nullptr;
      for (int tx = x0; tx < x1; ++tx) {
        std::uint8_t a = cov[tx];
        if (!a) continue;
        if (direct && a == 255)
          std::copy_n(ink_bytes, 3, row + static_cast<std::size_t>(tx) * 4);
        else
          Blend(s, tx, ty, ink, a);
      }
    }
    pen += gl.advance;
  }
  int thickness = std::max(1, Height() / 12);
  auto line = [&](int ly) {
    for (int t = 0; t < thickness; ++t)
      for (int tx = std::max<int>(dc.X(x), clip.left); tx < std::min<int>(dc.X(x) + width, clip.right); ++tx)
        if (ly + t >= clip.top && ly + t < clip.bottom) s.Set(tx, ly + t, ink);
  };
  if (underline_) line(baseline + std::min(1, std::max(0, descent_ - thickness)));
  if (strike_out_) line(baseline - ascent_ / 3);
}

// ---- fonts by GDI object ----

namespace {

// Fonts by what their LOGFONT asks for (face, height, weight, italic,
// underline, strike-out, pitch and family).
struct FontTable {
  std::mutex lock;
  std::map<std::tuple<std::u16string, LONG, bool, bool, bool, bool, BYTE>, std::shared_ptr<ScreenFont>> fonts;
};

FontTable& Fonts() {
  static auto* t = new FontTable;
  return *t;
}

LOGFONT SystemLogFont() {
  LOGFONT lf{};
  lf.lfHeight = kSystemFontHeight;
  lf.lfWeight = FW_NORMAL;
  std::u16string name = u"System";
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return lf;
}

std::u16string FaceName(const LOGFONT& lf) {
  const char16_t* end = std::find(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
  return std::u16string(std::begin(lf.lfFaceName), end);
}

// Whether a font asks for a proportional face: by its pitch, else by its
// family (a Swiss, Roman, script or decorative face is proportional), else
// by its name.
bool WantsProportional(const LOGFONT& lf, std::u16string_view face) {
  BYTE pitch = lf.lfPitchAndFamily & 0x03, family = lf.lfPitchAndFamily & 0xF0;
  if (pitch == VARIABLE_PITCH) return true;
  if (pitch == FIXED_PITCH) return false;
  if (family == FF_SWISS || family == FF_ROMAN || family == FF_SCRIPT || family == FF_DECORATIVE) return true;
  return IsProportionalFaceName(face);
}

// The sources of a font: the strike of its height where the face has one,
// then the outline at the same em; the outline alone at other heights.
FontChoice Choose(const LOGFONT& lf) {
  std::u16string face = FaceName(lf);
  bool proportional = WantsProportional(lf, face);
  bool bold = lf.lfWeight >= FW_BOLD, italic = lf.lfItalic != 0;
  std::string outline = FaceFile(face, proportional);
  FontChoice choice;
  choice.bold = bold;
  LONG h = lf.lfHeight;
  int pixels = h == 0 ? kSystemFontHeight : static_cast<int>(std::min<LONG>(h < 0 ? -h : h, 512));
  StrikeFile strike = IsMinchoFaceName(face) ? StrikeFile{} : StrikeFor(pixels, bold, italic);
  int em = pixels;
  if (strike.file.empty() && h > 0 && !outline.empty()) {
    // A cell height: the em that gives a line that high.
    if (auto probe = OpenFreeTypeSource(FontRequest{outline, em}))
      em = std::max(1, static_cast<int>(std::lround(h / std::max(0.1, probe->LinePerEm()))));
  }
  if (!strike.file.empty())
    choice.sources.push_back(FontRequest{strike.file, em, bold && !strike.styled, false, proportional});
  if (!outline.empty()) choice.sources.push_back(FontRequest{outline, em, bold, italic});
  return choice;
}

std::shared_ptr<ScreenFont> Make(const LOGFONT& lf) {
  auto key = std::make_tuple(FaceName(lf), lf.lfHeight, lf.lfWeight >= FW_BOLD, lf.lfItalic != 0, lf.lfUnderline != 0,
                             lf.lfStrikeOut != 0, lf.lfPitchAndFamily);
  auto& t = Fonts();
  std::lock_guard g(t.lock);
  auto it = t.fonts.find(key);
  if (it != t.fonts.end()) return it->second;
  auto font = std::make_shared<ScreenFont>(Choose(lf), lf);
  t.fonts.emplace(key, font);
  return font;
}

}  // namespace

std::shared_ptr<ScreenFont> SystemFont() {
  static auto* font = new std::shared_ptr<ScreenFont>(Make(SystemLogFont()));
  return *font;
}

std::shared_ptr<ScreenFont> FontFor(HFONT handle) {
  auto f = handle ? FindGdiAs<FontObject>(handle) : nullptr;
  if (!f || f->stock) return SystemFont();
  return Make(f->lf);
}

std::shared_ptr<ScreenFont> FontOf(const DeviceContext& dc) { return FontFor(dc.font); }

std::string ScreenFontNote() {
  SystemFont();  // the system font's files opened, or found wanting
  std::string problem = FontFileProblem();
  if (problem.empty()) return StrikeProblem();
  if (!StrikeFor(kSystemFontHeight, false, false).file.empty())
    return "heights no bitmap strike has are drawn in the built-in ASCII font: " + problem;
  return "the screen's text is drawn in the built-in ASCII font (Japanese shows as boxes): " + problem;
}

// ---- lines ----

std::vector<TextRun> WrapRuns(ScreenFont& font, std::u16string_view text, int width, bool wrap) {
  std::vector<TextRun> lines;
  std::size_t start = 0, last_blank = std::u16string_view::npos;
  int used = 0;
  std::vector<int> advance(text.size());
  {
    auto offsets = font.Offsets(text);
    for (std::size_t i = 0; i < text.size(); ++i) advance[i] = offsets[i + 1] - offsets[i];
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back({start, i});
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
      used = 0;
      last_blank = std::u16string_view::npos;
      continue;
    }
    if (wrap && width > 0 && used + advance[i] > width && i > start) {
      if (c == u' ') {  // the line ends at this blank, which goes
        lines.push_back({start, i});
        start = i + 1;
        used = 0;
        last_blank = std::u16string_view::npos;
        continue;
      }
      if (last_blank != std::u16string_view::npos && last_blank > start && !IsWideChar(c)) {
        lines.push_back({start, last_blank});
        start = last_blank + 1;
        used = 0;
        for (std::size_t k = start; k < i; ++k) used += advance[k];
      } else {
        // Kinsoku: the characters before a closing mark (or after an
        // opening one) go to the next line with it, as long as the line
        // keeps one character.
        std::size_t at = i;
        while (at > start + 1 && (!MayBeginLine(text[at]) || !MayEndLine(text[at - 1]))) --at;
        if (!MayBeginLine(text[at]) || !MayEndLine(text[at - 1])) at = i;
        lines.push_back({start, at});
        start = at;
        used = 0;
        for (std::size_t k = start; k < i; ++k) used += advance[k];
      }
      last_blank = std::u16string_view::npos;
    }
    if (c == u' ') last_blank = i;
    used += advance[i];
  }
  lines.push_back({start, text.size()});
  return lines;
}

std::vector<std::u16string> WrapText(ScreenFont& font, std::u16string_view text, int width, bool wrap) {
  std::vector<std::u16string> out;
  for (const auto& r : WrapRuns(font, text, width, wrap)) out.emplace_back(text.substr(r.start, r.end - r.start));
  return out;
}

}  // namespace ce::win
