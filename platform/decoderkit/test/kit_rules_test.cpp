// The kit's options applied to what the decoder found.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "kit_symbologies.h"

namespace {

using namespace ce::decoderkit;

// Feeds hand-made symbols to the kit's rules, with no imager or decoder involved. Found fills in
// what a decoder would report; ApplySettings then turns one symbol into a message with its three
// identifier characters, or refuses it, and AcceptedReads does this for a whole frame, also
// ordering the reads and merging repeats. Settings start from the defaults and are changed per
// case, so an expected value depends on those defaults plus the change shown beside it.
DecodedSymbol Found(std::uint32_t format, const std::string& text, const std::string& id = "",
                    int x0 = 100, int y0 = 100, int x1 = 300, int y1 = 200) {
  DecodedSymbol s;
  s.format = format;
  s.text = text;
  s.bytes = text;
  s.symbology = id;
  // Corners run clockwise from the top left, as x and y pairs.
  const int c[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  std::copy(c, c + 8, s.corners);
  return s;
}

TEST(KitRules, CheckCharactersAndConversions) {
  // Modulo 43: A, B, C count 10, 11, 12 and the digits add 6, giving 39, which is the value of
  // "$".
  EXPECT_TRUE(Code39CheckValid("ABC123$"));  // zint's check character for ABC123
  EXPECT_FALSE(Code39CheckValid("ABC123A"));
  // The pairs give a, b, carriage return, colon and NUL; the length of 5 is passed because the
  // string would otherwise end at the NUL.
  EXPECT_EQ(Code39FullAscii("+A+B$M/Z%U"), std::string("ab\r:\0", 5));
  // A shift character with nothing after it, or a pair without a meaning, refuses the whole text.
  EXPECT_FALSE(Code39FullAscii("AB+"));
  EXPECT_FALSE(Code39FullAscii("/P"));
  EXPECT_TRUE(CodabarCheckValid("A12346A"));  // 16 + 16 + 16 = 48
  // Here the sum is 16 + 10 + 16 = 42, which is not a multiple of 16.
  EXPECT_FALSE(CodabarCheckValid("A1234A"));
  // Weights 3 and 1 alternate, with 1 on the check digit: 9 + 0 + 21 + 1 + 6 + 3 + 12 + 5 + 3 + 0
  // = 60, a multiple of 10.
  EXPECT_TRUE(Mod10CheckValid("30712345000010"));
  EXPECT_FALSE(Mod10CheckValid("30712345000011"));
  // A lone digit has no data to check, so it is refused.
  EXPECT_FALSE(Mod10CheckValid("1"));
  // The digit before the check digit chooses where the zeros go. In 01234565 it is 6, so 12345 is
  // followed by 00006; 3 gives 12300 and 00045, and 4 gives 12340 and 00005. The system number and
  // check digit stay at the ends.
  EXPECT_EQ(ExpandUpcE("01234565"), "012345000065");
  EXPECT_EQ(ExpandUpcE("00123457"), "001234000057");
  EXPECT_EQ(ExpandUpcE("01234531"), "012300000451");
  EXPECT_EQ(ExpandUpcE("01234547"), "012340000057");
  EXPECT_EQ(ExpandUpcE("01234587"), "012345000087");
  // These identifiers have fixed lengths, so the parts are joined directly; the batch number (10)
  // below varies in length and needs a separator before the next identifier.
  EXPECT_EQ(Gs1FromBracketed("(11)100224(17)110224(3102)000100"), "11100224171102243102000100");
  EXPECT_EQ(Gs1FromBracketed("(10)ABC(21)XYZ"), "10ABC\x1d" "21XYZ");
  EXPECT_EQ(Gs1FromBracketed("no brackets"), "no brackets");
  // 932 text is cut before a double-byte character that would not fit.
  EXPECT_EQ(CapCp932("ab\x82\xa0", 3), "ab");
  EXPECT_EQ(CapCp932("ab\x82\xa0", 4), "ab\x82\xa0");
}

// One decoded symbol under one change of the defaults.
struct RuleCase {
  const char* name;
  DecodedSymbol found;
  std::function<void(KitSettings&)> change;
  std::optional<std::string> message;  // nullopt: refused
  // Left at 0 for refused cases, which skip these comparisons.
  char code = 0, aim = 0, modifier = 0;
};

TEST(KitRules, OptionsShapeOrRefuseEachRead) {
  auto none = [](KitSettings&) {};
  // Shares its name with the namespace opt; opt::kStartStop and the like still work because lookup
  // before :: ignores variables.
  auto opt = [](int id, int place, u32 v) {
    // Captured by value, since the returned function outlives these parameters.
    return [=](KitSettings& s) { s.symbology[id].option[place] = v; };
  };
  auto both = [](std::function<void(KitSettings&)> a, std::function<void(KitSettings&)> b) {
    return [=](KitSettings& s) { a(s), b(s); };
  };
  auto lengths = [](int id, u16 lo, u16 hi) {
    return [=](KitSettings& s) { s.symbology[id].min = lo, s.symbology[id].max = hi; };
  };
  // The modifier describes what is sent, not just what the decoder reported. For ABC123$ it is '0'
  // with the check option off, '3' when the check character is validated and stripped, and '1'
  // when it is validated and sent. Likewise an EAN-13 found with a 5-digit add-on arrives as ]E3
  // but goes out with '0' when only 2-digit add-ons are wanted.
  const std::vector<RuleCase> cases = {
      // EAN and UPC: check digit, system number, expansion, add-ons.
      {"EAN-13 as read", Found(kFmtEan13, "5901234123457", "]E0"), none, "5901234123457", 'd', 'E', '0'},
      {"EAN-13 without check", Found(kFmtEan13, "5901234123457", "]E0"), opt(kEan13, opt::kEanOutputCheck, 0),
       "590123412345", 'd', 'E', '0'},
      {"EAN-8", Found(kFmtEan8, "59012344", "]E4"), none, "59012344", 'd', 'E', '4'},
      {"UPC-A", Found(kFmtUpcA, "012345678905", "]E0"), none, "012345678905", 'c', 'E', '0'},
      {"UPC-A read as EAN-13", Found(kFmtEan13, "0012345678905", "]E0"), none, "012345678905", 'c', 'E', '0'},
      {"UPC-A without system number and check",
       Found(kFmtUpcA, "012345678905", "]E0"),
       both(opt(kUpcA, opt::kUpcASystemNumber, 0), opt(kUpcA, opt::kUpcAOutputCheck, 0)), "1234567890", 'c', 'E',
       '0'},
      {"UPC-A disabled", Found(kFmtUpcA, "012345678905", "]E0"),
       [](KitSettings& s) { s.symbology[kUpcA].enable = 0; }, std::nullopt},
      {"UPC-E0", Found(kFmtUpcE, "01234565", "]E0"), none, "01234565", 'c', 'E', '0'},
      {"UPC-E0 expanded", Found(kFmtUpcE, "01234565", "]E0"), opt(kUpcE0, opt::kUpcEExpand, 1), "012345000065",
       'c', 'E', '0'},
      {"UPC-E1 is off by default", Found(kFmtUpcE, "12345670", "]E0"), none, std::nullopt},
      {"UPC-E1 when on", Found(kFmtUpcE, "12345670", "]E0"), [](KitSettings& s) { s.symbology[kUpcE1].enable = 1; },
       "12345670", 'c', 'E', '0'},
      {"add-on dropped unless asked for", Found(kFmtUpcA, "012345678905 12", "]E3"), none, "012345678905", 'c',
       'E', '0'},
      {"2-digit add-on appended", Found(kFmtUpcA, "012345678905 12", "]E3"), opt(kUpcA, opt::kUpcAAppend2, 1),
       "01234567890512", 'c', 'E', '3'},
      {"5-digit add-on not wanted", Found(kFmtEan13, "5901234123457 51234", "]E3"), opt(kEan13, opt::kEanAppend2, 1),
       "5901234123457", 'd', 'E', '0'},
      {"add-on separated", Found(kFmtEan13, "5901234123457 51234", "]E3"),
       both(opt(kEan13, opt::kEanAppend5, 1), opt(kEan13, opt::kEanSeparateAddon, 1)), "5901234123457 51234", 'd',
       'E', '3'},
      {"add-on required and missing", Found(kFmtEan13, "5901234123457", "]E0"),
       both(opt(kEan13, opt::kEanAppend5, 1), opt(kEan13, opt::kEanRequestAddon, 1)), std::nullopt},
      // Code 39: check character, full ASCII, start/stop, lengths.
      {"Code 39 as read", Found(kFmtCode39, "ABC123$", "]A0"), none, "ABC123$", 'b', 'A', '0'},
      {"Code 39 check validated, stripped", Found(kFmtCode39, "ABC123$", "]A0"),
       opt(kCode39, opt::kCode39ReadCheck, 1), "ABC123", 'b', 'A', '3'},
      {"Code 39 check validated, sent",
       Found(kFmtCode39, "ABC123$", "]A0"),
       both(opt(kCode39, opt::kCode39ReadCheck, 1), opt(kCode39, opt::kCode39OutputCheck, 1)), "ABC123$", 'b', 'A',
       '1'},
      {"Code 39 bad check refused", Found(kFmtCode39, "ABC123A", "]A0"), opt(kCode39, opt::kCode39ReadCheck, 1),
       std::nullopt},
      {"Code 39 full ASCII", Found(kFmtCode39, "+H+I", "]A0"), opt(kCode39, opt::kCode39FullAscii, 1), "hi", 'b',
       'A', '4'},
      {"Code 39 start/stop", Found(kFmtCode39, "AB", "]A0"), opt(kCode39, opt::kStartStop, 1), "*AB*", 'b', 'A',
       '0'},
      {"Code 39 too short", Found(kFmtCode39, "AB", "]A0"), lengths(kCode39, 3, 48), std::nullopt},
      {"Code 39 too long", Found(kFmtCode39, "ABCDE", "]A0"), lengths(kCode39, 1, 4), std::nullopt},
      // Codabar and Interleaved 2 of 5.
      {"Codabar without start/stop", Found(kFmtCodabar, "A12346A", "]F0"), none, "12346", 'a', 'F', '0'},
      {"Codabar with start/stop", Found(kFmtCodabar, "A12346A", "]F0"), opt(kCodabar, opt::kStartStop, 1),
       "A12346A", 'a', 'F', '0'},
      {"Codabar check stripped", Found(kFmtCodabar, "A12346A", "]F0"), opt(kCodabar, opt::kCodabarReadCheck, 1),
       "1234", 'a', 'F', '4'},
      {"Codabar bad check", Found(kFmtCodabar, "A12345A", "]F0"), opt(kCodabar, opt::kCodabarReadCheck, 1),
       std::nullopt},
      {"ITF check stripped", Found(kFmtItf, "30712345000010", "]I1"), opt(kInt25, opt::kInt25ReadCheck, 1),
       "3071234500001", 'e', 'I', '3'},
      {"ITF bad check", Found(kFmtItf, "30712345000011", "]I1"), opt(kInt25, opt::kInt25ReadCheck, 1),
       std::nullopt},
      {"ITF as read", Found(kFmtItf, "30712345000011", "]I1"), none, "30712345000011", 'e', 'I', '0'},
      // GS1 DataBar in its transmitted form.
      {"DataBar", Found(kFmtDataBar, "04412345678909", "]e0"), none, "0104412345678909", 'y', 'e', '0'},
      {"DataBar Expanded", Found(kFmtDataBarExpanded, "(01)98898765432106(3202)012345", "]e0"), none,
       "0198898765432106" "3202012345", 'y', 'e', '0'},
      // Two-dimensional: text in 932, lengths on bytes, QR with Micro QR.
      {"QR Japanese", Found(kFmtQrCode, "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88", "]Q1"), none,
       "\x83\x65\x83\x58\x83\x67", 's', 'Q', '1'},
      {"QR too long", Found(kFmtQrCode, "ABCDEF", "]Q1"), lengths(kQr, 1, 5), std::nullopt},
      {"Micro QR", Found(kFmtMicroQrCode, "12345", "]Q1"), none, "12345", 's', 'Q', '1'},
      {"Maxicode carrier message",
       Found(kFmtMaxiCode, "[)>\x1e" "01\x1d" "96123450000\x1d" "222\x1d" "111\x1dMODE2", "]U1"),
       opt(kMaxicode, opt::kMaxicodeCarrierOnly, 1), "123450000\x1d" "222\x1d" "111", 'x', 'U', '1'},
      {"DataMatrix without an identifier", Found(kFmtDataMatrix, "x"), none, "x", 'w', 'd', '0'},
      // The centering window: the symbol must reach into it.
      {"outside the centering window", Found(kFmtCode128, "A1", "]C0", 0, 0, 100, 50),
       [](KitSettings& s) { s.centering_enable = 1; }, std::nullopt},
      {"inside the centering window", Found(kFmtCode128, "A1", "]C0", 250, 150, 300, 210),
       [](KitSettings& s) { s.centering_enable = 1; }, "A1", 'j', 'C', '0'},
  };
  for (const auto& c : cases) {
    // Fresh defaults for each case, so no change carries over to the next.
    KitSettings s = DefaultSettings();
    c.change(s);
    auto r = ApplySettings(c.found, s);
    // Must stop the test on a mismatch, as both optionals are dereferenced below.
    ASSERT_EQ(r.has_value(), c.message.has_value()) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->message, *c.message) << c.name;
    EXPECT_EQ(r->code_letter, c.code) << c.name;
    EXPECT_EQ(r->aim_letter, c.aim) << c.name;
    EXPECT_EQ(r->aim_modifier, c.modifier) << c.name;
  }
}

TEST(KitRules, MessagesAreCappedAndFramesOrdered) {
  KitSettings s = DefaultSettings();
  // The length limit refuses a text while the cap shortens it; at 7089 the limit lets 5000
  // characters through, so the cut to 4096 is the cap's doing.
  s.symbology[kQr].max = 7089;
  auto big = ApplySettings(Found(kFmtQrCode, std::string(5000, 'A'), "]Q1"), s);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->message.size(), 4096u);

  // Three symbols out of order, one found twice (with and without add-on).
  s.symbology[kEan13].option[opt::kEanAppend2] = 1;
  const std::vector<DecodedSymbol> frame = {
      Found(kFmtCode128, "right", "]C0", 400, 20, 600, 80), Found(kFmtCode128, "left", "]C0", 10, 30, 200, 90),
      Found(kFmtEan13, "5901234123457", "]E0", 100, 300, 300, 400),
      Found(kFmtEan13, "5901234123457 12", "]E3", 100, 300, 360, 400)};
  auto reads = AcceptedReads(frame, s);
  // Both EAN-13 finds carry the same number at the same top left corner, so they become one read,
  // and the one with the add-on is kept.
  ASSERT_EQ(reads.size(), 3u);
  // Its top is at 30 and that of "right" at 20, yet it comes first: the two count as one row and
  // are ordered by x.
  EXPECT_EQ(reads[0].message, "left");
  EXPECT_EQ(reads[1].message, "right");
  EXPECT_EQ(reads[2].message, "590123412345712");
  // The frame's centre is (320, 240). The EAN-13 is centred on (230, 350), about 142 pixels away;
  // "right" is about 262 away and "left" about 280.
  EXPECT_EQ(NearestCentre(reads, 640, 480)->message, "590123412345712");
  EXPECT_EQ(FormatsFor(s) & kFmtUpcA, kFmtUpcA);
  // Wanting add-ons for EAN-13 alone is enough to ask the decoder for them.
  EXPECT_EQ(DecodeOptionsFor(s), kReadEanAddOns);
  EXPECT_EQ(DecodeOptionsFor(DefaultSettings()), 0u);
  KitSettings nothing = DefaultSettings();
  for (auto& sym : nothing.symbology) sym.enable = 0;
  EXPECT_EQ(FormatsFor(nothing), 0u);
}

}  // namespace
