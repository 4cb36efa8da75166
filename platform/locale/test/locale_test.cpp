/*
 * Checks the language item against a temporary terminal, first unset and then configured, and the
 * errors for short buffers and unknown items. The terminal must exist before its configuration is
 * changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "ce/last_error.h"
#include "ce/locale.h"
#include "ce/terminal.h"
#include "ce/testing/temp_terminal.h"

namespace {

std::u16string Language() {
  char16_t name[80] = {};
  if (ce::GetLocaleInfo(ce::LOCALE_SYSTEM_DEFAULT, ce::LOCALE_SLANGUAGE, name, 80) == 0) return u"(failed)";
  return name;
}

TEST(LocaleInfo, TheLanguageIsJapaneseUnlessTheTerminalNamesAnother) {
  ce::test::TempTerminal term;
  EXPECT_EQ(Language(), u"日本語");
  EXPECT_TRUE(ce::SystemSpeaksJapanese());
  ce::Terminal::Current().UpdateConf([](ce::TerminalConf& c) { c.Set("language", "English"); });
  EXPECT_EQ(Language(), u"English");
  EXPECT_FALSE(ce::SystemSpeaksJapanese());
  // "English" has 7 characters, plus the terminator makes 8.
  EXPECT_EQ(ce::GetLocaleInfo(ce::LOCALE_SYSTEM_DEFAULT, ce::LOCALE_SLANGUAGE, nullptr, 0), 8);
}

TEST(LocaleInfo, ShortBuffersAndUnknownItemsFailWithoutWritingPastTheBuffer) {
  ce::test::TempTerminal term;
  char16_t small[4] = {u'x', u'x', u'x', u'x'};
  // The default name needs 4 characters but 3 are offered, so the fourth element acts as a guard.
  EXPECT_EQ(ce::GetLocaleInfo(ce::LOCALE_SYSTEM_DEFAULT, ce::LOCALE_SLANGUAGE, small, 3), 0);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[3], u'x');
  EXPECT_EQ(ce::GetLocaleInfo(ce::LOCALE_SYSTEM_DEFAULT, 0x1234, small, 4), 0);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);
}

}  // namespace
