/*
 * Runs a table of patterns and names through WildcardMatch and compares each answer with the
 * expected one; a mismatch prints both strings and the loop goes on to the next row.
 */
#include <gtest/gtest.h>

#include "ce/file.h"
#include "ce/text.h"

namespace {

struct WildCase {
  const char16_t* pattern;
  const char16_t* name;
  bool match;
};

const WildCase kCases[] = {
    {u"*", u"anything.txt", true},
    {u"*.*", u"a.txt", true},
    {u"*.*", u"README", true},  // "*.*" also matches names without a dot
    {u"*.*", u".profile", true},
    {u"*.*", u"a.b.c", true},
    {u"*.txt", u"notes.TXT", true},  // ASCII case does not count
    {u"*.txt", u"notes.txt.bak", false},
    {u"*.txt", u"txt", false},
    {u"abc.*", u"abc", true},
    {u"abc.*", u"abcd", false},
    {u"a*.*", u"abc", true},
    {u"?", u"a", true},
    {u"?", u"", false},
    {u"?", u"ab", false},
    {u"??.log", u"ab.log", true},
    {u"??.log", u"a.log", false},
    {u"a?c", u"aXc", true},
    {u"a?c", u"ac", false},
    {u"*a*b*", u"xxaYYbZZ", true},
    {u"*a*b*", u"xxbYYa", false},
    {u"KIRP_MRL.EXE", u"kirp_mrl.exe", true},
    {u"KIRP_MRL.EXE", u"kirp_mrl.ex", false},
    {u"**", u"", true},
    {u"*", u"", true},
    {u"\uFF92*", u"\uFF92\uFF93\uFF98 \uFF76\uFF70\uFF84\uFF9E", true},  // ﾒﾓﾘ ｶｰﾄﾞ
    {u"\u00e9*", u"\u00c9t\u00e9", false},  // non-ASCII letters compare exactly
    {u"*.#$%", u"KIRP_MRL.#$%", true},
};

TEST(Wildcard, Table) {
  for (const auto& c : kCases)
    EXPECT_EQ(ce::WildcardMatch(c.pattern, c.name), c.match)
        << ce::Utf16ToUtf8(c.pattern) << " / " << ce::Utf16ToUtf8(c.name);
}

}  // namespace
