// The settings text: sections as written, and a hand-written file read back
// with its aliases, comments, unknown sections, duplicates and odd lines.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "kx/settings_text.h"

namespace kx::settings {
namespace {

const SettingsTable& T() { return ReaderSettingsTable(); }
const SectionSpec& S(int n) { return T().sections[static_cast<std::size_t>(n)]; }

TEST(SettingsText, SectionIsNameKeyLinesAndAnEmptyLine) {
  SectionValues v;
  v.numbers = {1, 2, 65535, 0, 1, -3, 1};
  std::string text;
  AppendSection(text, S(5), v);
  EXPECT_EQ(
      "[Code39]\r\nEnable=1\r\nMin=2\r\nMax=65535\r\nOutput Start/Stop Code=0\r\nFull ASCII=1\r\n"
      "Read On Check Char=-3\r\nOutput Check Char=1\r\n\r\n",
      text);
}

TEST(SettingsText, OcrTextsKeepTheirFullLengthAndAreCutBetweenCharacters) {
  SectionValues v;
  v.numbers[kOcrFont] = 2;
  v.numbers[kOcrDirection] = 3;
  // 511 double-byte characters (1022 bytes), and one more that must go.
  std::string kana;
  for (int i = 0; i < 512; ++i) kana += "\x83\x41";  // katakana A in the system code page
  v.texts[kOcrTemplate] = kana;
  v.texts[kOcrGroupG] = std::string(58, 'g') + "\x82\xa0";  // 59 characters, the last double-byte
  v.texts[kOcrGroupH] = "AB\r\nFont=9";                      // a line end ends a text
  v.texts[kOcrCheckSet] = "";
  std::string text;
  AppendSection(text, S(kSectionOcr), v);
  const std::string expected = "[OCR]\r\nFont=2\r\nDirection=3\r\nTemplate=" + kana.substr(0, 1022) + "\r\nGroupG=" +
                               v.texts[kOcrGroupG] + "\r\nGroupH=AB\r\nCheckSum=\r\n\r\n";
  EXPECT_EQ(expected, text);

  const auto read = ParseSettingsText(text, T());
  const auto& ocr = read.sections[kSectionOcr];
  EXPECT_TRUE(ocr.present);
  EXPECT_EQ(2, ocr.values.numbers[kOcrFont]);
  EXPECT_EQ(3, ocr.values.numbers[kOcrDirection]);
  EXPECT_EQ(kana.substr(0, 1022), ocr.values.texts[kOcrTemplate]);
  EXPECT_EQ(v.texts[kOcrGroupG], ocr.values.texts[kOcrGroupG]);
  EXPECT_EQ("AB", ocr.values.texts[kOcrGroupH]);
}

TEST(SettingsText, TextLongerThanItsKeyIsCutOnACharacterBoundaryWhenRead) {
  // 58 single-byte characters then a double-byte one then more: 59 kept,
  // the double-byte one whole.
  const std::string group = std::string(58, 'x') + "\x88\x9f" + "yyyy";
  const auto read = ParseSettingsText("[OCR]\r\nGroupG=" + group + "\r\nCheckSum=ab\x82\r\n", T());
  EXPECT_EQ(std::string(58, 'x') + "\x88\x9f", read.sections[kSectionOcr].values.texts[kOcrGroupG]);
  EXPECT_EQ("ab", read.sections[kSectionOcr].values.texts[kOcrCheckSet]);  // a lead byte alone at the end goes
}

TEST(SettingsText, HandWrittenFileWithAliasesCommentsDuplicatesAndNoFinalLineEnd) {
  const std::string file =
      "junk before any section=5\r\n"
      "; a comment line [Code39]\r\n"
      "[QR]\r\nEnable=1\r\nMin=4\r\n"
      "[Austlaria Post]\nEnable=1\n"           // LF alone ends lines too
      "[UPCA]\r\nSepalate Addon=1\r\nEnable =1\r\nOutput Check Digit= 1\r\n"
      "[KXRead]\r\nEnable=1\r\nSuffix=13\r\n"   // a program's own section: passed over
      "[Exposure]\r\nImageMustConfort=7\r\nMaxExposure=-250\r\n"
      "[QR Code]\r\nMax=300\r\nMin=8\r\n"      // the second occurrence: its keys win, Enable stays
      "[Code39\r\nEnable=1\r\n"                // not a section line: what follows is passed over
      "[Decode Time]\r\nSearchTimeLimit=99999999999\r\nDecodeTimeLimit=700";  // no final line end
  const auto read = ParseSettingsText(file, T());
  const auto& qr = read.sections[18];
  EXPECT_TRUE(qr.present);
  EXPECT_EQ(1, qr.values.numbers[0]);
  EXPECT_EQ(8, qr.values.numbers[1]);
  EXPECT_EQ(300, qr.values.numbers[2]);
  EXPECT_TRUE(read.sections[26].present);
  EXPECT_EQ(1, read.sections[26].values.numbers[0]);
  const auto& upca = read.sections[20];
  EXPECT_EQ(1, upca.values.numbers[3]);  // Separate Addon through its alias
  EXPECT_EQ(0, upca.values.numbers[0]);  // "Enable " is no key
  EXPECT_EQ(1, upca.values.numbers[1]);  // a blank after "=" is skipped
  // Which keys had a line: a key without one reads 0 like a key set to 0.
  EXPECT_FALSE(upca.key_present[0]);
  EXPECT_TRUE(upca.key_present[1]);
  EXPECT_TRUE(upca.key_present[3]);
  EXPECT_FALSE(upca.key_present[2]);
  EXPECT_EQ(7, read.sections[37].values.numbers[6]);
  EXPECT_EQ(-250, read.sections[37].values.numbers[1]);
  EXPECT_FALSE(read.sections[5].present);  // neither the comment nor the broken line gave Code39
  const auto& time = read.sections[41];
  EXPECT_TRUE(time.present);
  EXPECT_EQ(INT_MAX, time.values.numbers[0]);  // clamped
  EXPECT_EQ(0, time.values.numbers[1]);        // the last line had no line end: not taken
  for (int n : {0, 2, 10, 15, 34, 40}) EXPECT_FALSE(read.sections[static_cast<std::size_t>(n)].present) << n;
}

TEST(SettingsText, NumbersReadAsTheReaderReadsThem) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12", 12},           {"  -7", -7},          {"+5", 5},        {"3x4", 3},
               {"", 0},              {"abc", 0},            {"-", 0},         {"2147483647", INT_MAX},
               {"2147483648", INT_MAX}, {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN},
               {"\t9", 9}};
  for (const auto& c : cases) EXPECT_EQ(c.value, ParseSettingsNumber(c.text)) << c.text;
}

TEST(SettingsText, WrittenSectionsReadBackAsWritten) {
  std::string text;
  SectionValues values[kReaderSectionCount];
  for (int n : T().write_order) {
    for (std::size_t i = 0; i < S(n).keys.size(); ++i) {
      values[n].numbers[i] = n * 100 + static_cast<int>(i) - 50;
      values[n].texts[i] = S(n).keys[i].kind == ValueKind::kText ? "T" + std::to_string(i) : "";
    }
    AppendSection(text, S(n), values[n]);
  }
  const auto read = ParseSettingsText(text, T());
  for (int n = 0; n < kReaderSectionCount; ++n) {
    ASSERT_TRUE(read.sections[static_cast<std::size_t>(n)].present) << n;
    for (std::size_t i = 0; i < S(n).keys.size(); ++i) {
      if (S(n).keys[i].kind == ValueKind::kText)
        EXPECT_EQ(values[n].texts[i], read.sections[static_cast<std::size_t>(n)].values.texts[i]) << n;
      else
        EXPECT_EQ(values[n].numbers[i], read.sections[static_cast<std::size_t>(n)].values.numbers[i]) << n;
    }
  }
}

}  // namespace
}  // namespace kx::settings
