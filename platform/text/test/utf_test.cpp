/*
 * Checks the lenient and strict conversions between UTF-8 and UTF-16, and case folding that
 * touches ASCII letters only.
 */
#include <gtest/gtest.h>

#include "ce/text.h"

namespace {

TEST(Utf, ConvertsBothWaysIncludingSurrogatePairs) {
  const std::u16string text = u"\\FlashDisk\\\uFF92\uFF93\uFF98 \U0001F600.txt";
  std::string utf8 = ce::Utf16ToUtf8(text);
  // Each half-width katakana takes three bytes, and the surrogate pair becomes one four-byte
  // character.
  EXPECT_EQ(utf8, "\\FlashDisk\\\xef\xbe\x92\xef\xbe\x93\xef\xbe\x98 \xf0\x9f\x98\x80.txt");
  EXPECT_EQ(ce::Utf8ToUtf16(utf8), text);
  EXPECT_EQ(ce::Utf16ToUtf8Strict(text), utf8);
  EXPECT_EQ(ce::Utf8ToUtf16Strict(utf8), text);
}

TEST(Utf, MalformedInputIsReplacedOrRefused) {
  const std::u16string lone = std::u16string(u"a") + char16_t(0xDC00) + u"b";
  // The literal is split because "b" is a hex digit and would be read as part of the escape.
  EXPECT_EQ(ce::Utf16ToUtf8(lone), "a\xef\xbf\xbd" "b");
  EXPECT_FALSE(ce::Utf16ToUtf8Strict(lone));
  // Overlong slash, a cut-off sequence, an encoded surrogate, a stray continuation.
  for (std::string bad : {"\xc0\xaf", "ab\xe3\x81", "\xed\xa0\x80", "\x80x"}) {
    EXPECT_FALSE(ce::Utf8ToUtf16Strict(bad)) << bad;
    // Only the presence of U+FFFD is checked, as its count varies: the overlong slash gives two,
    // the stray continuation one.
    EXPECT_NE(ce::Utf8ToUtf16(bad).find(u'\uFFFD'), std::u16string::npos) << bad;
  }
}

TEST(Utf, AsciiCaseFoldingOnly) {
  EXPECT_EQ(ce::AsciiUpper(u"abc\u00e9z"), u"ABC\u00e9Z");
  EXPECT_TRUE(ce::EqualsNoCase(u"\\windows\\Kirp_mrl.exe", u"\\Windows\\KIRP_MRL.EXE"));
  EXPECT_FALSE(ce::EqualsNoCase(u"\u00e9", u"\u00c9"));
  EXPECT_FALSE(ce::EqualsNoCase(u"ab", u"abc"));
}

}  // namespace
