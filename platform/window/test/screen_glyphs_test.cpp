// Glyphs a person can tell apart at the dialog's height: every printable
// ASCII character, every kana and the kanji of the settings pages' tabs,
// drawn alone, keep their strokes apart (no character cell more than 70%
// ink, as a stroke-filled block would be) and each character has ink of its
// own. The fonts are the bitmap strikes at their heights, measured in the
// dialog's 6 x 12 cells, with a proportional face where a font asks for one.
// A strike that is not installed fails these tests: the screen would fall
// back to the outline font that runs strokes together.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ce/gdi.h"
#include "ce/operate.h"

namespace {

using namespace ce;

// A memory context to draw single characters in, one font at a time.
class Canvas {
 public:
  static constexpr int kSize = 64;
  Canvas() {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, kSize, kSize);
    old_bitmap_ = SelectObject(dc_, bitmap_);
    SetBkMode(dc_, TRANSPARENT);
  }
  ~Canvas() {
    Use(nullptr);
    SelectObject(dc_, old_bitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

  // Selects a font made from `lf` (null: the system font).
  void Use(const LOGFONT* lf) {
    if (font_) {
      SelectObject(dc_, GetStockObject(SYSTEM_FONT));
      DeleteObject(font_);
      font_ = nullptr;
    }
    if (lf) {
      font_ = CreateFontIndirect(lf);
      SelectObject(dc_, font_);
    }
  }

  TEXTMETRIC Metrics() const {
    TEXTMETRIC tm{};
    EXPECT_TRUE(GetTextMetrics(dc_, &tm));
    return tm;
  }
  int Width(std::u16string_view text) const {
    SIZE s{};
    GetTextExtentPoint32(dc_, text, &s);
    return s.cx;
  }

  // The ink of one character drawn at the top left: the whole canvas, and
  // how much of it lies outside the character's cell (its advance by the
  // line's height).
  struct Ink {
    std::vector<bool> pixels;
    int count = 0;
    int outside = 0;
    int cell_area = 0;
  };
  Ink Draw(char16_t c) const {
    RECT all{0, 0, kSize, kSize};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOut(dc_, 0, 0, std::u16string(1, c));
    const int w = Width(std::u16string(1, c)), h = Metrics().tmHeight;
    Ink ink;
    ink.cell_area = w * h;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        bool on = GetPixel(dc_, x, y) != RGB(255, 255, 255);
        ink.pixels.push_back(on);
        if (!on) continue;
        ++ink.count;
        if (x >= w || y >= h) ++ink.outside;
      }
    return ink;
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  HFONT font_ = nullptr;
};

std::string Hex(char16_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// What the screens show: printable ASCII, hiragana, katakana, half-width
// katakana with their sound marks, and the kanji of tab labels that ran
// into blots.
std::u16string ScreenCharacters() {
  std::u16string out;
  for (char16_t c = 0x21; c <= 0x7E; ++c) out.push_back(c);
  for (char16_t c = 0x3041; c <= 0x3093; ++c) out.push_back(c);
  for (char16_t c = 0x30A1; c <= 0x30F6; ++c) out.push_back(c);
  for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) out.push_back(c);
  out += u"ー・。、「」露光照明連続読取電源外部";
  return out;
}

// Characters that are one glyph in print: the hiragana and katakana of he
// (and of be and pe) are drawn alike in Japanese type.
bool AlikeInPrint(char16_t a, char16_t b) {
  if (a > b) std::swap(a, b);
  return (a == u'へ' && b == u'ヘ') || (a == u'べ' && b == u'ベ') || (a == u'ぺ' && b == u'ペ');
}

LOGFONT SystemLogFont(LONG weight) {
  LOGFONT lf;
  GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  lf.lfWeight = weight;
  return lf;
}

TEST(ScreenGlyphs, TheScreenDrawsFromTheBitmapStrikes) {
  EXPECT_EQ(operate::ScreenTextNote(), "") << "the strikes and the outline font are installed (scripts/deps)";
}

TEST(ScreenGlyphs, EveryCharacterAtTheDialogHeightKeepsItsStrokesApartAndItsOwnInk) {
  Canvas canvas;
  const std::u16string chars = ScreenCharacters();
  for (LONG weight : {FW_NORMAL, FW_BOLD}) {
    SCOPED_TRACE(weight == FW_BOLD ? "bold" : "normal");
    LOGFONT lf = SystemLogFont(weight);
    canvas.Use(&lf);
    ASSERT_EQ(canvas.Metrics().tmHeight, 12);
    std::map<std::vector<bool>, char16_t> seen;
    for (char16_t c : chars) {
      Canvas::Ink ink = canvas.Draw(c);
      EXPECT_GT(ink.count, 0) << Hex(c) << " leaves ink";
      EXPECT_EQ(ink.outside, 0) << Hex(c) << " stays in its cell";
      EXPECT_LE(ink.count * 10, ink.cell_area * 7)
          << Hex(c) << " is " << ink.count << " of " << ink.cell_area << " pixels ink: its strokes run together";
      auto [it, fresh] = seen.emplace(ink.pixels, c);
      if (!fresh && !AlikeInPrint(it->second, c)) {
        ADD_FAILURE() << Hex(c) << " draws the same ink as " << Hex(it->second);
      }
    }
  }
}

TEST(ScreenGlyphs, TheStrikesMeasureInTheDialogsCellsAtEveryHeightTheyHave) {
  Canvas canvas;
  canvas.Use(nullptr);
  TEXTMETRIC system = canvas.Metrics();
  EXPECT_EQ(system.tmHeight, 12);
  EXPECT_EQ(system.tmAscent, 10);
  EXPECT_EQ(system.tmAveCharWidth, 6);
  EXPECT_EQ(system.tmMaxCharWidth, 12);
  // Half-width characters take a 6-pixel cell, full-width ones two, bold or
  // not: a text measures what the dialog's units reserve for it.
  struct Text {
    std::u16string text;
    int cells;
  };
  const Text texts[] = {{u"KIRP_MRL", 8},         {u"Mirrel", 6},      {u"Set WLAN Power", 14},
                        {u"ｺﾝﾄﾗｽﾄ & 明るさ", 15}, {u"露光・照明", 10}, {u"3000 msec", 9}};
  for (LONG weight : {FW_NORMAL, FW_BOLD}) {
    LOGFONT lf = SystemLogFont(weight);
    canvas.Use(&lf);
    for (const auto& t : texts) EXPECT_EQ(canvas.Width(t.text), 6 * t.cells) << weight;
  }
  // Each strike height, asked as a cell height or as an em: a line that
  // high; a height between the strikes comes from the outline font.
  struct Height {
    LONG asked;
    int line;
    int half_width;  // 0: not a strike
  };
  const Height heights[] = {{10, 10, 5},  {-10, 10, 5}, {14, 14, 7},   {-14, 14, 7}, {16, 16, 8},
                            {-16, 16, 8}, {24, 24, 12}, {-24, 24, 12}, {18, 18, 0}};
  for (const auto& h : heights) {
    LOGFONT lf = SystemLogFont(FW_NORMAL);
    lf.lfHeight = h.asked;
    canvas.Use(&lf);
    EXPECT_EQ(canvas.Metrics().tmHeight, h.line) << h.asked;
    if (h.half_width) {
      EXPECT_EQ(canvas.Width(u"M"), h.half_width) << h.asked;
      EXPECT_EQ(canvas.Width(u"明"), 2 * h.half_width) << h.asked;
    } else {
      EXPECT_GT(canvas.Width(u"明るさ"), 0);
    }
  }
}

TEST(ScreenGlyphs, AProportionalFaceIsGivenWhereAFontAsksForOne) {
  Canvas canvas;
  struct Ask {
    BYTE pitch_and_family;
    const char16_t* face;
    bool proportional;
  };
  const Ask asks[] = {
      {DEFAULT_PITCH | FF_DONTCARE, u"System", false},
      {VARIABLE_PITCH | FF_DONTCARE, u"System", true},
      {DEFAULT_PITCH | FF_SWISS, u"", true},
      {DEFAULT_PITCH | FF_ROMAN, u"", true},
      {DEFAULT_PITCH | FF_MODERN, u"", false},
      {FIXED_PITCH | FF_SWISS, u"", false},
      {DEFAULT_PITCH | FF_DONTCARE, u"MS PGothic", true},
      {DEFAULT_PITCH | FF_DONTCARE, u"ＭＳ Ｐゴシック", true},
      {FIXED_PITCH | FF_DONTCARE, u"MS PGothic", false},
  };
  for (const auto& a : asks) {
    for (LONG height : {12L, 16L}) {
      LOGFONT lf = SystemLogFont(FW_NORMAL);
      lf.lfHeight = height;
      lf.lfPitchAndFamily = a.pitch_and_family;
      std::u16string face(a.face);
      std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
      std::copy(face.begin(), face.end(), lf.lfFaceName);
      canvas.Use(&lf);
      SCOPED_TRACE(std::to_string(a.pitch_and_family) + " height " + std::to_string(height));
      EXPECT_EQ(canvas.Metrics().tmHeight, height);
      const int i = canvas.Width(u"i"), m = canvas.Width(u"M");
      if (a.proportional) {
        EXPECT_LT(i, m) << "an i is narrower than an M";
        EXPECT_LT(canvas.Width(u"Mirrel"), 6 * height / 2) << "the name takes less than six half-width cells";
      } else {
        EXPECT_EQ(i, m);
      }
      EXPECT_EQ(canvas.Width(u"明"), height) << "an ideograph keeps its square";
      // Every character of the proportional face stays apart too.
      for (char16_t c : std::u16string(u"iIl1!MW&mw")) {
        Canvas::Ink ink = canvas.Draw(c);
        EXPECT_GT(ink.count, 0) << Hex(c);
        EXPECT_EQ(ink.outside, 0) << Hex(c);
      }
    }
  }
}

}  // namespace
