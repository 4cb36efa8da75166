/*
 * Checks ce::ReadPackageDescription from both sides: one well-formed text whose parsed fields are
 * compared with what was written, and a table of malformed texts that must give no result and an
 * error opening with the number of the line at fault. The sample texts are plain strings with
 * tab-separated fields, so no terminal or CAB is needed. ce::IsPlainFileName is checked by itself,
 * on names it must accept and names it must refuse.
 */
#include <gtest/gtest.h>

#include <string>

#include "ce/package_description.h"

namespace {

constexpr char kHead[] = "ORVIK package 1\n";

TEST(PackageDescription, ReadsEveryKindOfEntry) {
  // The input mixes both line endings, a comment and an empty line. The exact comparison of app
  // below fails if the carriage return stays in the field.
  const std::string text = std::string(kHead) +
                           "# comment\r\n"
                           "app\tORVIK RK410 ServicePack 2.03\r\n"
                           "\n"
                           "setup\tRK410Setup200.dll\n"
                           "file\tKXRead.exe\t\\Temp\\ServicePack\n"
                           "file\tSweeplet.exe\t\\Windows\\スタートアップ\n"
                           "value\tHKLM\\SOFTWARE\\ORVIK\\Patch\tLevel\tdword\t4294967295\n"
                           "value\tHKCU\\Software\\ORVIK\tNote\tsz\t\n";
  std::string error;
  auto d = ce::ReadPackageDescription(text, &error);
  // Has to stop the test, as the lines below dereference d.
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->app, u"ORVIK RK410 ServicePack 2.03");
  EXPECT_EQ(d->setup, u"RK410Setup200.dll");
  ASSERT_EQ(d->files.size(), 2u);
  EXPECT_EQ(d->files[1].member, u"Sweeplet.exe");
  // The input is UTF-8 and the result UTF-16, so this also covers the conversion of a folder
  // outside ASCII.
  EXPECT_EQ(d->files[1].folder, u"\\Windows\\スタートアップ");
  ASSERT_EQ(d->values.size(), 2u);
  EXPECT_FALSE(d->values[0].current_user);
  EXPECT_EQ(d->values[0].key, u"SOFTWARE\\ORVIK\\Patch");
  EXPECT_TRUE(d->values[0].is_dword);
  // The largest value 32 bits hold; one more, 4294967296, is refused in the table below.
  EXPECT_EQ(d->values[0].dword, 4294967295u);
  EXPECT_TRUE(d->values[1].current_user);
  EXPECT_FALSE(d->values[1].is_dword);
  // The line ends right after its last tab: that is an empty text, not a missing field.
  EXPECT_EQ(d->values[1].text, u"");
}

TEST(PackageDescription, RefusesMalformedDescriptionsNamingTheLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* error_starts;
  };
  const std::string h = kHead;
  const Case cases[] = {
      {"empty", "", "line 1: empty"},
      {"another header", "ORVIK package 2\napp\tX\n", "line 1: not an installation description"},
      {"no app", h + "file\ta\t\\Windows\n", "line 2: no app entry"},
      {"two apps", h + "app\tX\napp\tY\n", "line 3: a second app"},
      {"app with a path", h + "app\t..\\X\n", "line 2: the application name"},
      {"two setup libraries", h + "app\tX\nsetup\ta.dll\nsetup\tb.dll\n", "line 4: a second setup"},
      {"member with a path", h + "app\tX\nfile\t..\\evil\t\\Windows\n", "line 3: the member"},
      {"member with a slash", h + "app\tX\nfile\ta/b\t\\Windows\n", "line 3: the member"},
      {"relative folder", h + "app\tX\nfile\ta\tWindows\n", "line 3: the folder"},
      {"climbing folder", h + "app\tX\nfile\ta\t\\Windows\\..\\..\\etc\n", "line 3: the folder"},
      {"folder with a drive", h + "app\tX\nfile\ta\t\\C:\\x\n", "line 3: the folder"},
      {"member placed twice", h + "app\tX\nfile\ta\t\\Windows\nfile\tA\t\\Temp\n", "line 4: the member is placed twice"},
      {"missing folder field", h + "app\tX\nfile\ta\n", "line 3: file takes"},
      {"other root", h + "app\tX\nvalue\tHKCR\\a\tn\tsz\tt\n", "line 3: the key is not under"},
      {"empty key", h + "app\tX\nvalue\tHKLM\\\tn\tsz\tt\n", "line 3: the key path"},
      {"unknown type", h + "app\tX\nvalue\tHKLM\\a\tn\tbinary\t00\n", "line 3: the type"},
      {"dword too big", h + "app\tX\nvalue\tHKLM\\a\tn\tdword\t4294967296\n", "line 3: the dword"},
      {"dword not a number", h + "app\tX\nvalue\tHKLM\\a\tn\tdword\t12x\n", "line 3: the dword"},
      {"unknown entry", h + "app\tX\nrun\tcmd\n", "line 3: unknown entry"},
      {"not UTF-8", h + "app\t\xff\xfe\n", "line 2: not UTF-8"},
      {"line too long", h + "app\tX\n# " + std::string(2000, 'x') + "\n", "line 3: line too long"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ce::ReadPackageDescription(c.text, &error)) << c.what;
    // Searching backwards from position 0 can match only at the start, so this compares a prefix
    // and leaves the rest of the wording free. An error left empty fails here too.
    EXPECT_EQ(error.rfind(c.error_starts, 0), 0u) << c.what << ": " << error;
  }
}

TEST(PackageDescription, PlainFileNames) {
  for (std::u16string_view good : {u"a", u"KXRead.exe", u"スタートアップ", u"ORVIK RK410 ServicePack 2.03"})
    EXPECT_TRUE(ce::IsPlainFileName(good)) << std::string(good.begin(), good.end());
  for (std::u16string_view bad : {u"", u".", u"..", u"a\\b", u"a/b", u"c:", u"a*", u"a?", u"trailing ", u"dot.",
                                  u"tab\t", u"q\"", u"<", u"|"})
    EXPECT_FALSE(ce::IsPlainFileName(bad));
  // Length counts as well: 256 letters, each fine by itself, are refused.
  EXPECT_FALSE(ce::IsPlainFileName(std::u16string(256, u'a')));
}

}  // namespace
