// The fonts the screen's text is drawn in: a face at a pixel size and
// weight, whose glyphs come from a font file through FreeType (the built-in
// bitmap font stands in when no font file is found). Drawing and measuring
// use the same glyphs, so what the layout reserves is what the ink takes.
//
// Each glyph is made once per font and process and kept: a font file is
// opened the first time a text is drawn or measured, never before, so a
// program that shows nothing pays nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ce/gdi.h"

namespace ce::win {

struct DeviceContext;

// One character's picture: coverage values (0 none .. 255 full ink), placed
// against the pen position on the baseline.
struct GlyphImage {
  int left = 0;  // columns from the pen position to the first column
  int top = 0;   // rows from the first row down to the baseline
  int width = 0;
  int height = 0;
  int advance = 0;                     // how far the pen moves
  std::vector<std::uint8_t> coverage;  // width * height, row by row
};

// Where glyphs come from: a font file at one size and style, or the built-in
// font.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // A line's height and the part above the baseline, in pixels.
  virtual int LineHeight() = 0;
  virtual int Ascent() = 0;
  // A line's height for an em of one pixel (what a cell height asks of the em).
  virtual double LinePerEm() = 0;
  virtual bool Has(char16_t c) = 0;
  virtual GlyphImage Render(char16_t c) = 0;  // for a character Has() accepts
};

// One source of a font's glyphs, in pixels.
struct FontRequest {
  std::string file;     // empty: the built-in font
  int em = 12;          // the em square's height (a strike's height)
  bool bold = false;    // strokes made wider (the file has no bold form)
  bool italic = false;  // an outline slanted (the file has no italic form)
  bool narrow = false;  // a strike's half-width cells narrowed to their ink
  bool operator==(const FontRequest&) const = default;
};

// What a font is made of: its sources in the order they are asked for a
// character (the first that has it draws it; the first gives the line's
// measures), and the weight it reports.
struct FontChoice {
  std::vector<FontRequest> sources;  // none: the built-in font
  bool bold = false;
};

std::unique_ptr<GlyphSource> OpenFreeTypeSource(const FontRequest& request);  // null when the file cannot be read
std::unique_ptr<GlyphSource> BuiltinSource(const FontRequest& request);

// What a font file is, asked of FreeType: a bitmap strike of that height
// with kana, and its style.
struct StrikeFace {
  bool strike = false;
  bool bold = false;
  bool italic = false;
  bool kana = false;
};
StrikeFace DescribeStrike(const std::string& file, int pixels);

// East Asian wide characters (ideographs, kana, full-width forms): a line may
// break before any of them.
bool IsWideChar(char16_t c);

class ScreenFont {
 public:
  ScreenFont(FontChoice choice, const LOGFONT& lf);
  ~ScreenFont();

  int Height() const { return ascent_ + descent_; }  // one line
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int AverageWidth() const { return average_; }
  int MaxWidth() const { return max_width_; }
  LONG Weight() const { return choice_.bold ? FW_BOLD : FW_NORMAL; }

  int Advance(char16_t c);
  int Width(std::u16string_view text);
  // Pen positions after each character: the caret places of a text.
  std::vector<int> Offsets(std::u16string_view text);
  // Draws one line, the top of its cell at (x, y) in the context's logical
  // coordinates, in the context's text colour; the background too when the
  // context is opaque. The caller holds the target's pixel lock.
  void Draw(DeviceContext& dc, int x, int y, std::u16string_view text);

 private:
  class Impl;
  const GlyphImage& Glyph(char16_t c);  // lock held
  FontChoice choice_;
  bool underline_ = false;
  bool strike_out_ = false;
  int ascent_ = 0;
  int descent_ = 0;
  int average_ = 0;
  int max_width_ = 0;
  std::unique_ptr<Impl> impl_;
};

// The font a GDI font object asks for (the system font for null, a stock
// font or a deleted one). Fonts are made once per process and kept.
std::shared_ptr<ScreenFont> FontFor(HFONT font);
std::shared_ptr<ScreenFont> SystemFont();
// The font selected into a context.
std::shared_ptr<ScreenFont> FontOf(const DeviceContext& dc);

// Empty while the screen draws from the bitmap strikes and the outline font;
// otherwise what an operator should know (the outline font draws every
// height, or the built-in font stands in, and why).
std::string ScreenFontNote();

// Lines of text for a width: broken at line breaks, and, when `wrap`, at
// blanks (or anywhere in a run of wide characters) to fit `width` pixels.
std::vector<std::u16string> WrapText(ScreenFont& font, std::u16string_view text, int width, bool wrap);
// The same lines as [start, end) ranges of `text` (line breaks left out).
struct TextRun {
  std::size_t start = 0;
  std::size_t end = 0;
};
std::vector<TextRun> WrapRuns(ScreenFont& font, std::u16string_view text, int width, bool wrap);

}  // namespace ce::win
