// Glyphs from a font file through FreeType, in one bit per pixel, as the
// terminal's display shows text: a bitmap strike's own pixels at its height,
// or an outline rendered with the font's hinting at any other. Bold and
// italic that the file lacks are made (an outline one pixel wider and
// slanted, a strike's strokes doubled one pixel to the right); a narrow
// strike gives its half-width cells the width of their ink, for a
// proportional face.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

// A compressed font file (the strikes are .pcf.gz) unpacked into memory once
// per process: FreeType reads a compressed file through a stream that
// unpacks it again from its start for every glyph it goes back for.
std::shared_ptr<const std::vector<unsigned char>> Unpacked(const std::string& file) {
  static std::mutex lock;
  static auto* unpacked = new std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>>;
  std::lock_guard g(lock);
  auto& slot = (*unpacked)[file];
  if (slot) return slot;
  gzFile in = gzopen(file.c_str(), "rb");
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::vector<unsigned char>>();
  unsigned char chunk[65536];
  int n;
  while ((n = gzread(in, chunk, sizeof chunk)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  bool whole = n == 0;
  gzclose(in);
  if (!whole || bytes->empty()) return nullptr;
  slot = std::move(bytes);
  return slot;
}

bool Compressed(const std::string& file) { return file.size() > 3 && file.compare(file.size() - 3, 3, ".gz") == 0; }

FT_Face OpenFace(const std::string& file) {
  std::shared_ptr<const std::vector<unsigned char>> bytes;
  if (Compressed(file) && !(bytes = Unpacked(file))) return nullptr;
  Library& lib = TheLibrary();
  std::lock_guard g(lib.lock);
  if (!lib.tried) {
    lib.tried = true;
    if (FT_Init_FreeType(&lib.library) != 0) lib.library = nullptr;
  }
  FT_Face face = nullptr;
  if (!lib.library) return nullptr;
  // The unpacked bytes stay for the rest of the process (faces read them).
  FT_Error error = bytes ? FT_New_Memory_Face(lib.library, bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &face)
                         : FT_New_Face(lib.library, file.c_str(), 0, &face);
  return error == 0 ? face : nullptr;
}

void CloseFace(FT_Face face) {
  std::lock_guard g(TheLibrary().lock);
  FT_Done_Face(face);
}

// The index of the face's strike of that height, or -1.
int StrikeIndex(FT_Face face, int pixels) {
  for (int i = 0; i < face->num_fixed_sizes; ++i)
    if (face->available_sizes[i].height == pixels) return i;
  return -1;
}

// Strokes one pixel wider to the right, as a strike without a bold form is
// made bold; the cell keeps its width.
void Embolden(GlyphImage& g) {
  if (g.width == 0) return;
  GlyphImage wide = g;
  wide.width = g.width + 1;
  wide.coverage.assign(static_cast<std::size_t>(wide.width) * g.height, 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < wide.width; ++x) {
      auto at = [&](int cx) {
        return cx >= 0 && cx < g.width ? g.coverage[static_cast<std::size_t>(y) * g.width + cx] : 0;
      };
      wide.coverage[static_cast<std::size_t>(y) * wide.width + x] = std::max(at(x), at(x - 1));
    }
  g = std::move(wide);
}

// A half-width cell narrowed to its ink and one blank column after it; a
// blank keeps two thirds of its cell.
void Narrow(GlyphImage& g) {
  int first = g.width, last = -1;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.coverage[static_cast<std::size_t>(y) * g.width + x]) first = std::min(first, x), last = std::max(last, x);
  if (last < 0) {
    g.advance = std::max(2, g.advance * 2 / 3);
    return;
  }
  g.left = -first;
  g.advance = last - first + 2;
}

class FreeTypeSource : public GlyphSource {
 public:
  FreeTypeSource(FT_Face face, const FontRequest& request) : face_(face), request_(request) {}
  ~FreeTypeSource() override { CloseFace(face_); }

  int LineHeight() override {
    if (!FT_IS_SCALABLE(face_)) return static_cast<int>(face_->size->metrics.height >> 6);
    return Scaled(face_->ascender - face_->descender);
  }
  int Ascent() override {
    if (!FT_IS_SCALABLE(face_)) return static_cast<int>(face_->size->metrics.ascender >> 6);
    return Scaled(face_->ascender);
  }
  double LinePerEm() override {
    if (!FT_IS_SCALABLE(face_)) return 1.0;
    return static_cast<double>(face_->ascender - face_->descender) / std::max<int>(1, face_->units_per_EM);
  }
  bool Has(char16_t c) override { return FT_Get_Char_Index(face_, c) != 0; }

  GlyphImage Render(char16_t c) override {
    GlyphImage out;
    FT_UInt index = FT_Get_Char_Index(face_, c);
    if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO) != 0) return out;
    FT_GlyphSlot slot = face_->glyph;
    FT_Pos advance = slot->advance.x;
    bool outline = slot->format == FT_GLYPH_FORMAT_OUTLINE;
    if (request_.bold && outline) {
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
    if (!outline && request_.bold) Embolden(out);
    if (!outline && request_.narrow && 2 * out.advance <= request_.em) Narrow(out);
    return out;
  }

 private:
  // Font units to pixels at the requested em.
  int Scaled(long units) const {
    return static_cast<int>(
        std::lround(static_cast<double>(units) * request_.em / std::max<int>(1, face_->units_per_EM)));
  }
  FT_Face face_;
  FontRequest request_;
};

}  // namespace

std::unique_ptr<GlyphSource> OpenFreeTypeSource(const FontRequest& request) {
  if (request.file.empty()) return nullptr;
  FT_Face face = OpenFace(request.file);
  if (!face) return nullptr;
  bool sized = false;
  if (face->charmap) {
    if (FT_IS_SCALABLE(face)) {
      sized = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(request.em)) == 0;
    } else {
      int strike = StrikeIndex(face, request.em);
      sized = strike >= 0 && FT_Select_Size(face, strike) == 0;
    }
  }
  if (!sized) {
    CloseFace(face);
    return nullptr;
  }
  if (request.italic && FT_IS_SCALABLE(face)) {
    FT_Matrix slant{0x10000, 0x3800, 0, 0x10000};
    FT_Set_Transform(face, &slant, nullptr);
  }
  return std::make_unique<FreeTypeSource>(face, request);
}

StrikeFace DescribeStrike(const std::string& file, int pixels) {
  StrikeFace out;
  if (file.empty()) return out;
  FT_Face face = OpenFace(file);
  if (!face) return out;
  out.strike = !FT_IS_SCALABLE(face) && StrikeIndex(face, pixels) >= 0 && face->charmap;
  out.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  out.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  out.kana = out.strike && FT_Get_Char_Index(face, 0x3042) != 0;
  CloseFace(face);
  return out;
}

}  // namespace ce::win
