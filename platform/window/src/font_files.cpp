/*
 * Picks a font file for a face, a pixel height or a single character and remembers the answer,
 * misses included. System() settles the outline font on first use, and the other lookups consult
 * it first, because a file named in terminal.conf switches off strikes, other faces and the search
 * for an outline file. Fixed paths are tried before fontconfig, which is reached through Match.
 * Fontconfig returns its nearest font even when that does not fit, so callers open or describe the
 * file before accepting it. The remembered answers live in objects that are never freed, so they
 * stay usable while the process exits.
 */
#include "font_files.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>

#include "ce/terminal.h"
#include "screen_font.h"

namespace ce::win {

namespace {

// Where Debian's Japanese Gothic packages put their files (fonts-ipafont-gothic,
// fonts-vlgothic), fixed-pitch faces first.
constexpr const char* kGothicFiles[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
};
constexpr const char* kProportionalGothicFiles[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf",
};
// Where xfonts-efont-unicode (and its bold and italic forms,
// xfonts-efont-unicode-ib) put the biwidth strikes: b<pixels>[_b|_i|_bi].pcf.gz.
constexpr const char* kStrikeFolder = "/usr/share/fonts/X11/misc";
constexpr int kStrikeHeights[] = {10, 12, 14, 16, 24};
// Must be one of kStrikeHeights: StrikeFor answers empty for other heights, and StrikeProblem
// would then report a missing strike even with the package installed.
constexpr int kSystemStrike = 12;
constexpr const char* kMinchoFiles[] = {
    "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-mincho.ttf",
};

// The first file that is there (whether FreeType reads it shows when the
// font is opened: opening it twice would cost every program that draws).
template <std::size_t N>
std::string FirstPresent(const char* const (&files)[N]) {
  for (const char* f : files) {
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as absent and does not
    // throw.
    if (std::filesystem::is_regular_file(f, ec)) return f;
  }
  return {};
}

// fontconfig is slow to start (it reads its caches): asked only when the
// known places fail, and once per process.
FcConfig* Fontconfig() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

// Takes ownership of the pattern and destroys it on every path, so callers must not touch it
// afterwards. Returns an empty string when fontconfig did not start or gave no file.
std::string Match(FcPattern* pattern) {
  FcConfig* config = Fontconfig();
  std::string file;
  if (!config) {
    FcPatternDestroy(pattern);
    return file;
  }
  // Both substitutions must come before FcFontMatch, which expects a pattern completed by the
  // configuration's rules and the defaults.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* name = nullptr;
  // The name points into the match, so it is copied before the match is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name)
    file = reinterpret_cast<const char*>(name);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// A file fontconfig offers for Japanese text that really has kanji.
std::string FontconfigGothic() {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  if (!p) return {};
  std::string file = Match(p);
  auto source = OpenFreeTypeSource(FontRequest{file, 12, false, false});
  return source && source->Has(u'\u65E5') && source->Has(u'\u3042') ? file : std::string();
}

// The fields named, file and problem are written inside call_once and read without a lock
// afterwards. The field unreadable can change later, so it needs the lock.
struct Found {
  std::once_flag once;
  bool named = false;  // terminal.conf names the file
  std::string file;
  std::string problem;
  std::mutex lock;
  std::string unreadable;  // a file found that FreeType could not open
};

Found& System() {
  static auto* found = new Found;
  std::call_once(found->once, [] {
    std::optional<std::string> named;
    // Read on the first call alone: a terminal that becomes current later does not change the
    // font.
    if (Terminal::HasCurrent()) named = Terminal::Current().Conf().Get("screen_font");
    if (named && !named->empty()) {
      found->named = true;
      // The named file is taken without looking whether it exists; a failure to open it surfaces
      // through NoteUnreadable and FontFileProblem.
      found->file = *named;
      return;
    }
    found->file = FirstPresent(kGothicFiles);
    if (found->file.empty()) found->file = FontconfigGothic();
    if (found->file.empty()) found->problem = "no Japanese font file was found (install fonts-ipafont-gothic)";
  });
  return *found;
}

bool Contains(std::u16string_view s, std::u16string_view part) { return s.find(part) != std::u16string_view::npos; }

}  // namespace

std::string SystemFontFile() { return System().file; }

namespace {

// For 12 pixels, bold and italic, the name ends in b12_bi.pcf.gz; the regular strike is
// b12.pcf.gz.
std::string StrikeName(int pixels, bool bold, bool italic) {
  std::string style = bold && italic ? "_bi" : bold ? "_b" : italic ? "_i" : "";
  return std::string(kStrikeFolder) + "/b" + std::to_string(pixels) + style + ".pcf.gz";
}

// A strike fontconfig knows of elsewhere: the biwidth family at that size,
// taken only when the file really is a strike of that height with kana.
std::string FontconfigStrike(int pixels, bool bold, bool italic) {
  std::string name = "Biwidth:pixelsize=" + std::to_string(pixels) + ":weight=" + (bold ? "bold" : "medium") +
                     ":slant=" + (italic ? "italic" : "roman");
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (!p) return {};
  std::string file = Match(p);
  StrikeFace face = DescribeStrike(file, pixels);
  // A near match, such as a regular strike offered for bold, is refused, so that StrikeFor does
  // not report it as styled.
  if (!face.strike || !face.kana || face.bold != bold || face.italic != italic) return {};
  return file;
}

std::string FindStrike(int pixels, bool bold, bool italic) {
  std::string file = StrikeName(pixels, bold, italic);
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) return file;
  return FontconfigStrike(pixels, bold, italic);
}

}  // namespace

StrikeFile StrikeFor(int pixels, bool bold, bool italic) {
  if (System().named ||
      std::find(std::begin(kStrikeHeights), std::end(kStrikeHeights), pixels) == std::end(kStrikeHeights))
    return {};
  static std::mutex lock;
  static auto* known = new std::map<int, std::string>;  // by pixels * 4 + style
  auto find = [&](bool b, bool i) {
    // Style takes the values 0 to 3, so keys of neighbouring heights cannot meet: 12 pixels bold
    // italic is 48 + 3 = 51, and 13 would start at 52.
    int key = pixels * 4 + (b ? 2 : 0) + (i ? 1 : 0);
    // Held through the search, so a second thread waits for the answer and does not repeat it. It
    // is released when the lambda returns, which lets the two calls below follow each other.
    std::lock_guard g(lock);
    auto it = known->find(key);
    if (it == known->end()) it = known->emplace(key, FindStrike(pixels, b, i)).first;
    return it->second;
  };
  if (bold || italic) {
    std::string styled = find(bold, italic);
    if (!styled.empty()) return {styled, true};
  }
  // A missing bold italic strike falls straight back to the regular one, without trying bold or
  // italic alone.
  std::string regular = find(false, false);
  return {regular, !regular.empty() && !bold && !italic};
}

std::string StrikeProblem() {
  if (System().named || !StrikeFor(kSystemStrike, false, false).file.empty()) return {};
  return "no bitmap strike of " + std::to_string(kSystemStrike) +
         " pixels was found (install xfonts-efont-unicode): text is drawn from the outline font at every height";
}

std::string FontFileProblem() {
  Found& f = System();
  if (!f.problem.empty()) return f.problem;
  std::lock_guard g(f.lock);
  if (f.unreadable.empty()) return {};
  return "the font file " + f.unreadable + (f.named ? " (terminal.conf screen_font)" : "") + " cannot be read";
}

void NoteUnreadable(const std::string& file) {
  Found& f = System();
  std::lock_guard g(f.lock);
  // The first failure is kept; later ones do not replace it.
  if (f.unreadable.empty()) f.unreadable = file;
}

bool IsMinchoFaceName(std::u16string_view face) { return Contains(face, u"Mincho") || Contains(face, u"明朝"); }

// Case matters here: "MS PGothic" and "MS UI Gothic" match, "MS Gothic" does not.
bool IsProportionalFaceName(std::u16string_view face) {
  return Contains(face, u"PGothic") || Contains(face, u"Ｐゴシック") || Contains(face, u"UI Gothic");
}

std::string FaceFile(std::u16string_view face, bool proportional) {
  std::string system = SystemFontFile();
  if (system.empty()) return system;
  if (System().named) return system;  // a font named in terminal.conf draws every face
  // Mincho wins over pitch, so a proportional Mincho face gets the Mincho file. A Gothic name is
  // not examined for pitch here; the caller's flag decides.
  bool mincho = IsMinchoFaceName(face);
  if (!mincho && !proportional) return system;
  static std::once_flag once;
  static std::string* proportional_gothic;
  static std::string* mincho_file;
  std::call_once(once, [] {
    proportional_gothic = new std::string(FirstPresent(kProportionalGothicFiles));
    mincho_file = new std::string(FirstPresent(kMinchoFiles));
  });
  const std::string& file = mincho ? *mincho_file : *proportional_gothic;
  return file.empty() ? system : file;
}

std::string FallbackFileFor(char16_t c) {
  static std::mutex lock;
  static auto* known = new std::map<char16_t, std::string>;
  std::lock_guard g(lock);
  auto it = known->find(c);
  if (it != known->end()) return it->second;
  std::string file;
  // Private-use characters have no agreed shape and a lone surrogate is no character, so neither
  // is looked for; both are remembered as empty.
  if (!SystemFontFile().empty() && !(c >= 0xE000 && c <= 0xF8FF) && !(c >= 0xD800 && c <= 0xDFFF)) {
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, c);
    FcPattern* p = FcPatternCreate();
    FcPatternAddCharSet(p, FC_CHARSET, set);
    FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // The pattern holds its own reference to the set, so ours can go before the match.
    FcCharSetDestroy(set);
    file = Match(p);
    if (!file.empty()) {
      auto source = OpenFreeTypeSource(FontRequest{file, 12, false, false});
      // The nearest font may still lack the character, so the file is kept only if it really has
      // it.
      if (!source || !source->Has(c)) file.clear();
    }
  }
  (*known)[c] = file;
  return file;
}

}  // namespace ce::win
