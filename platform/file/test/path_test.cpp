// Paths of the tree: refused forms, case, links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"
#include "ce/text.h"
#include "child_process.h"
#include "file_test_util.h"

namespace {

using filetest::Child;
using filetest::Get;
using filetest::Put;

// A path and the last error that CreateFile must leave for it.
struct RefusedPath {
  std::u16string path;
  ce::DWORD error;
};

// Tries each path through four calls, since all of them have to refuse it and not only CreateFile.
TEST(Paths, OutsideFormsAreRefused) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\Windows"));
  // Dot components are refused even where they would stay in the tree, as in "\Windows\.\x".
  // 0xD800 is half of a surrogate pair and has no valid UTF-8 form. The last two are about length:
  // one has a name of 256 units in a path of 257, the other a name of only 251 in a path of 9 +
  // 251 = 260.
  const RefusedPath cases[] = {
      {u"..\\terminal.conf", ce::ERROR_INVALID_NAME},
      {u"\\..\\terminal.conf", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\..\\..\\terminal.conf", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\.\\x", ce::ERROR_INVALID_NAME},
      {u"C:\\Windows\\x", ce::ERROR_INVALID_NAME},
      {u"\\\\host\\share\\x", ce::ERROR_INVALID_NAME},
      {u"//host/share/x", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\a:b", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\a*b", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\a?b", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\a\"b", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\a|b", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\a\nb", ce::ERROR_INVALID_NAME},
      {u"\\Windows\\" + std::u16string(1, char16_t(0xD800)), ce::ERROR_INVALID_NAME},
      {u"\\" + std::u16string(256, u'x'), ce::ERROR_FILENAME_EXCED_RANGE},
      {u"\\Windows\\" + std::u16string(251, u'y'), ce::ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases) {
    const std::string shown = ce::Utf16ToUtf8(c.path);
    // Cleared so that the error of the previous case cannot pass for this one.
    ce::SetLastError(0);
    // CREATE_ALWAYS would make the file if a path got through, which the count of entries after
    // the loop could then show.
    EXPECT_EQ(ce::CreateFile(c.path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0), ce::InvalidHandle()) << shown;
    EXPECT_EQ(ce::GetLastError(), c.error) << shown;
    EXPECT_EQ(ce::GetFileAttributes(c.path), ce::INVALID_FILE_ATTRIBUTES) << shown;
    EXPECT_FALSE(ce::CreateDirectory(c.path)) << shown;
    EXPECT_FALSE(ce::HostPathOf(c.path)) << shown;
  }
  // Nothing appeared beside fs/.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(term.Root()), {}), 4);
}

// Places links to a host folder, to a host file, to a missing file and to a relative place above
// the tree, then tries them by reading, writing, deleting, moving and searching. The "<error 5>"
// that Get returns is ERROR_ACCESS_DENIED.
TEST(Paths, LinksLeadingOutAreRefused) {
  ce::test::TempTerminal term;
  const auto outside = term.Root() / "outside";
  std::filesystem::create_directory(outside);
  { std::ofstream(outside / "secret.txt") << "host data"; }
  std::filesystem::create_directory_symlink(outside, term.Files() / "Out");
  std::filesystem::create_symlink(term.Root() / "terminal.conf", term.Files() / "conf.txt");
  // The target does not exist yet, so a create that followed this link would make a new file
  // outside the tree.
  std::filesystem::create_symlink(outside / "new.txt", term.Files() / "dangling.txt");
  std::filesystem::create_symlink("../..", term.Files() / "up");

  // The macro expects a false value, so the call is turned into "has attributes".
  EXPECT_FAILS_WITH(ce::GetFileAttributes(u"\\Out") != ce::INVALID_FILE_ATTRIBUTES, ce::ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get(u"\\Out\\secret.txt"), "<error 5>");
  EXPECT_EQ(Get(u"\\conf.txt"), "<error 5>");
  EXPECT_EQ(Get(u"\\up\\terminal.conf"), "<error 5>");
  EXPECT_FALSE(Put(u"\\dangling.txt", "x"));
  // Looks on the host itself, because a Put that returned false could still have left a file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(outside / "new.txt"));
  EXPECT_FALSE(Put(u"\\conf.txt", "x"));
  EXPECT_FALSE(ce::DeleteFile(u"\\Out\\secret.txt"));
  EXPECT_FALSE(ce::MoveFile(u"\\conf.txt", u"\\moved.txt"));
  EXPECT_TRUE(std::filesystem::exists(outside / "secret.txt"));

  ce::WIN32_FIND_DATA fd;
  // The root holds nothing but the four links, so with those left out the search has no match at
  // all.
  ce::UniqueHandle find(ce::FindFirstFile(u"\\*", &fd));
  EXPECT_FALSE(find) << ce::Utf16ToUtf8(fd.cFileName);  // links out are not shown
}

// A link is judged by where it leads: this one ends inside the tree, so it is followed, ignores
// case like other names and shows plain folder attributes.
TEST(Paths, LinksInsideTheTreeWork) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\Windows"));
  ASSERT_TRUE(Put(u"\\Windows\\a.txt", "inside"));
  std::filesystem::create_directory_symlink(term.Files() / "Windows", term.Files() / "Alias");
  EXPECT_EQ(Get(u"\\Alias\\A.TXT"), "inside");
  EXPECT_EQ(ce::GetFileAttributes(u"\\alias"), ce::FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Paths, CaseInsensitiveAndCasePreserving) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\My Documents"));
  ASSERT_TRUE(Put(u"\\My Documents\\Report.TXT", "r1"));
  EXPECT_EQ(Get(u"\\my documents\\REPORT.txt"), "r1");
  EXPECT_EQ(Get(u"/MY DOCUMENTS/report.txt"), "r1");  // '/' separates too
  EXPECT_EQ(Get(u"My Documents\\Report.TXT"), "r1");  // no current folder: from the root
  // Writing under another spelling must replace the contents of the stored file. The host still
  // has Report.TXT, and the count of one entry shows that no second file was made beside it.
  ASSERT_TRUE(Put(u"\\MY DOCUMENTS\\report.txt", "r2"));  // the same file
  EXPECT_TRUE(std::filesystem::exists(term.Files() / "My Documents" / "Report.TXT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(term.Files() / "My Documents"), {}), 1);
  EXPECT_EQ(Get(u"\\My Documents\\Report.TXT"), "r2");
  EXPECT_FAILS_WITH(ce::CreateDirectory(u"\\my documents"), ce::ERROR_ALREADY_EXISTS);
  // The host path comes back in the stored spelling, not in the one asked for.
  auto host = ce::HostPathOf(u"\\MY DOCUMENTS\\REPORT.TXT");
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, term.Files() / "My Documents" / "Report.TXT");
  // Half-width katakana names are kept as they are on the host (UTF-8).
  ASSERT_TRUE(ce::CreateDirectory(u"\\\uFF92\uFF93\uFF98 \uFF76\uFF70\uFF84\uFF9E"));
  EXPECT_TRUE(std::filesystem::is_directory(term.Files() / "\xef\xbe\x92\xef\xbe\x93\xef\xbe\x98 \xef\xbd\xb6\xef\xbd\xb0\xef\xbe\x84\xef\xbe\x9e"));
}

// Error 2 means that only the last name is missing, error 3 that a folder on the way to it is.
// CreateDirectory makes one level, so a missing parent is an error too.
TEST(Paths, MissingFileAndMissingFolder) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(Put(u"\\file.txt", "x"));
  EXPECT_EQ(Get(u"\\nothing.txt"), "<error 2>");
  EXPECT_EQ(Get(u"\\nofolder\\x.txt"), "<error 3>");
  EXPECT_EQ(Get(u"\\file.txt\\x.txt"), "<error 3>");  // a file on the way is no folder
  EXPECT_FAILS_WITH(ce::CreateDirectory(u"\\a\\b"), ce::ERROR_PATH_NOT_FOUND);
}

// Another process of the terminal sees each change at once, whatever case
// it asks in, also when it had looked at the folder before (what it knew of
// the folder then no longer holds). Both processes look before each step.
struct SeenStep {
  char who;                 // 'p' the parent acts, 'c' the child
  const char* action;       // "create", "delete" or "rename"
  std::u16string name;      // what it acts on
  std::u16string new_name;  // for "rename"
  std::u16string asked;     // what the other process then asks for
  const char16_t* stored;   // the name it must find (nullptr: none)
};

std::u16string StoredName(std::u16string_view path) {
  ce::WIN32_FIND_DATA data;
  ce::UniqueHandle find(ce::FindFirstFile(path, &data));
  return find ? data.cFileName : u"<none>";
}

// Any action other than "create" and "delete" is carried out as a rename.
bool Act(const SeenStep& s) {
  if (std::string_view(s.action) == "create") return Put(s.name, "x");
  if (std::string_view(s.action) == "delete") return ce::DeleteFile(s.name);
  return ce::MoveFile(s.name, s.new_name);
}

// What the asking side sees: the stored name by find and by attributes.
bool Sees(const SeenStep& s) {
  const std::u16string want = s.stored ? s.stored : u"<none>";
  const bool there = ce::GetFileAttributes(s.asked) != ce::INVALID_FILE_ATTRIBUTES;
  return StoredName(s.asked) == want && there == (s.stored != nullptr);
}

// Parent and child walk the same list in step. When the parent acts, it says 'g', and the child
// checks and answers 'y' or 'n'. When the child acts, it tells 'd', and the parent checks. These
// messages make each check come after the change it is about.
TEST(Paths, ChangesOfOneProcessAreSeenByAnotherAtOnceInAnyCase) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\Docs"));
  ASSERT_TRUE(Put(u"\\Docs\\Old.txt", "x"));
  // The steps build on each other. The third changes only the case of the file made by the first,
  // the fourth renames the child's MEMO.txt away, and the sixth makes old.TXT again after the
  // fifth deleted Old.txt, so the new spelling must show and not the earlier one.
  const SeenStep steps[] = {
      {'p', "create", u"\\Docs\\Report.TXT", {}, u"\\DOCS\\report.txt", u"Report.TXT"},
      {'c', "create", u"\\docs\\MEMO.txt", {}, u"\\Docs\\memo.TXT", u"MEMO.txt"},
      {'p', "rename", u"\\Docs\\report.txt", u"\\Docs\\REPORT.txt", u"\\docs\\Report.Txt", u"REPORT.txt"},
      {'c', "rename", u"\\Docs\\memo.txt", u"\\Docs\\Notes.txt", u"\\Docs\\MEMO.TXT", nullptr},
      {'p', "delete", u"\\DOCS\\OLD.TXT", {}, u"\\Docs\\old.txt", nullptr},
      {'c', "create", u"\\Docs\\old.TXT", {}, u"\\DOCS\\OLD.txt", u"old.TXT"},
      {'p', "delete", u"\\Docs\\notes.TXT", {}, u"\\Docs\\Notes.txt", nullptr},
  };
  // Each side looks at the folder first, so that what it knows of it is warm.
  StoredName(u"\\Docs\\nothing");
  Child child([&](Child& self) {
    int failures = 0;
    for (const SeenStep& s : steps) {
      StoredName(s.asked);
      if (s.who == 'c') {
        // Only the child's own failed actions are counted here; what it fails to see goes to the
        // parent as 'n'. It tells 'd' even after a failed action, so the parent is not left
        // waiting.
        failures += !Act(s);
        self.Tell('d');
      } else {
        self.Hear();
        self.Tell(Sees(s) ? 'y' : 'n');
      }
    }
    return failures;
  });
  for (const SeenStep& s : steps) {
    SCOPED_TRACE(testing::Message() << s.who << " " << s.action << " " << ce::Utf16ToUtf8(s.name));
    StoredName(s.asked);
    if (s.who == 'p') {
      ASSERT_TRUE(Act(s));
      child.Say('g');
      EXPECT_EQ(child.Listen(), 'y') << "the child sees it";
    } else {
      ASSERT_EQ(child.Listen(), 'd');
      // The same two checks as in Sees, made one by one so that a failure prints the name that was
      // found.
      EXPECT_EQ(StoredName(s.asked), s.stored ? s.stored : u"<none>");
      EXPECT_EQ(ce::GetFileAttributes(s.asked) != ce::INVALID_FILE_ATTRIBUTES, s.stored != nullptr);
    }
  }
  EXPECT_EQ(child.Wait(), 0) << "the child's own changes all worked";
}

}  // namespace
