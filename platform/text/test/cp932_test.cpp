#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ce/text.h"

namespace {

struct Cp932Case {
  const char* bytes;
  std::u16string text;
};

// Both directions convert these exactly.
const Cp932Case kRoundTrip[] = {
    {"\\Windows\\KIRP_MRL.LOG", u"\\Windows\\KIRP_MRL.LOG"},
    {"~", u"~"},                                       // 0x7E stays the tilde
    {"\x95\x5c", u"\u8868"},                           // 表: 0x5C as a trail byte
    {"\x83\x5c", u"\u30BD"},                           // ソ
    {"\\A\\\x95\x5c\\B", u"\\A\\\u8868\\B"},           // in a path
    {"\x93\xfa\x96\x7b\x8c\xea", u"\u65E5\u672C\u8A9E"},  // 日本語
    {"\xd2\xd3\xd8 \xb6\xb0\xc4\xde", u"\uFF92\uFF93\uFF98 \uFF76\uFF70\uFF84\uFF9E"},  // ﾒﾓﾘ ｶｰﾄﾞ
    {"\x87\x40", u"\u2460"},                           // ① (NEC row 13)
    {"\x81\x60", u"\uFF5E"},                           // ～ as Windows maps it
    {"\x81\x7c", u"\uFF0D"},                           // －
    {"\x81\x61", u"\u2225"},                           // ∥
    {"", u""},
};

TEST(Cp932, TableConvertsBothWays) {
  for (const auto& c : kRoundTrip) {
    std::string bytes(c.bytes);
    auto wide = ce::Cp932ToUtf16(bytes);
    ASSERT_TRUE(wide) << bytes;
    EXPECT_EQ(*wide, c.text) << bytes;
    auto narrow = ce::Utf16ToCp932(c.text);
    ASSERT_TRUE(narrow) << bytes;
    EXPECT_EQ(*narrow, bytes);
  }
}

struct BadNarrow {
  std::string bytes;
  std::u16string replaced;
};

TEST(Cp932, InvalidBytesFailStrictAndAreReplacedOtherwise) {
  const BadNarrow cases[] = {
      {"a\x95", u"a\u30FB"},            // lead byte cut off at the end
      {"\x80", u"\u30FB"},              // not a character
      {"x\xa0y", u"x\u30FBy"},
      {"\x81\x20z", u"\u30FB z"},       // lead byte with a byte that cannot trail
      {"\xfd\xfe\xff", u"\u30FB\u30FB\u30FB"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ce::Cp932ToUtf16(c.bytes, ce::Cp932Mode::kStrict)) << c.bytes;
    auto r = ce::Cp932ToUtf16(c.bytes, ce::Cp932Mode::kReplace);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.replaced) << c.bytes;
  }
}

TEST(Cp932, UnmappableCharactersFailStrictAndBecomeQuestionMarks) {
  struct Case {
    std::u16string text;
    std::string replaced;
  } cases[] = {
      {u"a\u20ACb", "a?b"},                 // euro sign: no CP932 form
      {u"\U0001F600\u8868", "?\x95\x5c"},   // a surrogate pair is one character
      {std::u16string(1, char16_t(0xD800)) + u"x", "?x"},  // lone surrogate
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ce::Utf16ToCp932(c.text, ce::Cp932Mode::kStrict));
    auto r = ce::Utf16ToCp932(c.text, ce::Cp932Mode::kReplace);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.replaced);
  }
}

TEST(Cp932, LeadByteRanges) {
  for (int b = 0; b < 256; ++b) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(ce::IsCp932LeadByte(static_cast<std::uint8_t>(b)), lead) << b;
  }
}

TEST(Cp932, UpperCasingLeavesTrailBytesAlone) {
  // 0x83 0x61 is ヂ; upper-casing its trail byte would make it ア (0x83 0x41).
  EXPECT_EQ(ce::AsciiUpperCp932("abc\x83\x61z.txt"), "ABC\x83\x61Z.TXT");
  EXPECT_EQ(ce::AsciiUpperCp932("\x95\x5c\\x"), "\x95\x5c\\X");
  EXPECT_EQ(ce::AsciiUpperCp932("a\x83"), "A\x83");  // a lead byte at the end stays
  EXPECT_EQ(ce::CompareNoCaseCp932("Kirp_Mrl.exe", "KIRP_MRL.EXE"), 0);
  EXPECT_NE(ce::CompareNoCaseCp932("\x83\x61", "\x83\x41"), 0);
  EXPECT_LT(ce::CompareNoCaseCp932("a", "AB"), 0);
  EXPECT_GT(ce::CompareNoCaseCp932("\xe0\x40", "a"), 0);  // bytes compare unsigned
}

TEST(Cp932, WholeCharactersAreNeverCutInTwo) {
  // "A", the double-byte character 0x955C, "B", then a lead byte alone.
  const std::string_view text("A\x95\x5c" "B\x81", 5);
  EXPECT_EQ(ce::Cp932CharLength(text, 0), 1u);
  EXPECT_EQ(ce::Cp932CharLength(text, 1), 2u);
  EXPECT_EQ(ce::Cp932CharLength(text, 3), 1u);
  EXPECT_EQ(ce::Cp932CharLength(text, 4), 1u) << "a lead byte with nothing after it";
  const struct {
    std::size_t max_bytes, max_chars;
    std::string_view cut;
  } cases[] = {
      {0, std::string_view::npos, ""},
      {1, std::string_view::npos, "A"},
      {2, std::string_view::npos, "A"},  // the second byte of 0x955C does not fit
      {3, std::string_view::npos, "A\x95\x5c"},
      {5, std::string_view::npos, "A\x95\x5c" "B"},  // the lone lead byte is no character
      {99, std::string_view::npos, "A\x95\x5c" "B"},
      {99, 2, "A\x95\x5c"},
      {99, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ce::Cp932WholeCharacters(text, c.max_bytes, c.max_chars), c.cut) << c.max_bytes << " " << c.max_chars;
}

TEST(Cp932, ConversionsOnManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 500; ++i) {
        auto w = ce::Cp932ToUtf16("\x95\x5c\\\xd2\xd3\xd8");
        auto n = w ? ce::Utf16ToCp932(*w) : std::nullopt;
        if (!n || *n != "\x95\x5c\\\xd2\xd3\xd8") ++failures[t];
      }
    });
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
