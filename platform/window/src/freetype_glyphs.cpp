// Glyphs from a font file through FreeType, rendered in one bit per pixel
// with the font's hinting, as the terminal's display shows text: crisp
// strokes at the small sizes of a 240 x 320 screen. Bold and italic that the
// file lacks are made from the outline (one pixel wider strokes, a slant).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "screen_font.h"

namespace ce::win {

namespace {

// One FreeType library per process. Opening and closing faces goes through
// its lock (FreeType asks for that); a face is used under its font's lock.
struct Library {
  std::mutex lock;
  FT_Library library = nullptr;
  bool tried = false;
};

Library& TheLibrary() {
  static auto* lib = new Library;
  return *lib;
}

class FreeTypeSource : public GlyphSource {
 public:
  FreeTypeSource(FT_Face face, const FontRequest& request) : face_(face), request_(request) {}
  ~FreeTypeSource() override {
    std::lock_guard g(TheLibrary().lock);
    FT_Done_Face(face_);
  }

  int LineHeight() override { return Scaled(face_->ascender - face_->descender); }
  int Ascent() override { return Scaled(face_->ascender); }
  double LinePerEm() override {
    return static_cast<double>(face_->ascender - face_->descender) / std::max<int>(1, face_->units_per_EM);
  }
  bool Has(char16_t c) override { return FT_Get_Char_Index(face_, c) != 0; }

  GlyphImage Render(char16_t c) override {
    GlyphImage out;
    FT_UInt index = FT_Get_Char_Index(face_, c);
    if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO) != 0) return out;
    FT_GlyphSlot slot = face_->glyph;
    FT_Pos advance = slot->advance.x;
    if (request_.bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline_EmboldenXY(&slot->outline, 64, 0);
      advance += 64;
    }
    out.advance = static_cast<int>((advance + 32) >> 6);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return out;
    const FT_Bitmap& b = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(b.width);
    out.height = static_cast<int>(b.rows);
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
      const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
      for (int x = 0; x < out.width; ++x) {
        bool ink = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7))) != 0 : row[x] >= 128;
        if (ink) out.coverage[static_cast<std::size_t>(y) * out.width + x] = 255;
      }
    }
    return out;
  }

 private:
  // Font units to pixels at the requested em.
  int Scaled(long units) const {
    if (!FT_IS_SCALABLE(face_)) return static_cast<int>(units);
    return static_cast<int>(
        std::lround(static_cast<double>(units) * request_.em / std::max<int>(1, face_->units_per_EM)));
  }
  FT_Face face_;
  FontRequest request_;
};

}  // namespace

std::unique_ptr<GlyphSource> OpenFreeTypeSource(const FontRequest& request) {
  if (request.file.empty()) return nullptr;
  Library& lib = TheLibrary();
  FT_Face face = nullptr;
  {
    std::lock_guard g(lib.lock);
    if (!lib.tried) {
      lib.tried = true;
      if (FT_Init_FreeType(&lib.library) != 0) lib.library = nullptr;
    }
    if (!lib.library || FT_New_Face(lib.library, request.file.c_str(), 0, &face) != 0) return nullptr;
  }
  if (!face->charmap || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(request.em)) != 0) {
    std::lock_guard g(lib.lock);
    FT_Done_Face(face);
    return nullptr;
  }
  if (request.italic) {
    FT_Matrix slant{0x10000, 0x3800, 0, 0x10000};
    FT_Set_Transform(face, &slant, nullptr);
  }
  return std::make_unique<FreeTypeSource>(face, request);
}

}  // namespace ce::win
