// Find: order, patterns, mounts, deletions during a search.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"
#include "ce/text.h"
#include "file_test_util.h"

namespace {

using filetest::Put;

// Gathers the names in the order the search returns them. A search that cannot be opened gives an
// empty vector, so an empty result alone does not tell "no match" from a refused path.
std::vector<std::u16string> FindAll(std::u16string_view pattern) {
  std::vector<std::u16string> out;
  ce::WIN32_FIND_DATA fd;
  ce::HANDLE h = ce::FindFirstFile(pattern, &fd);
  if (!ce::IsValidHandle(h)) return out;
  do out.push_back(fd.cFileName);
  while (ce::FindNextFile(h, &fd));
  // The loop stops on any failed FindNextFile, so the error has to show that the matches simply
  // ran out. It is read before FindClose, which could replace it.
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_NO_MORE_FILES);
  EXPECT_TRUE(ce::FindClose(h));
  return out;
}

TEST(Find, StableOrderPatternsAndNoDotEntries) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\W"));
  // Created out of name order and in mixed case, so the sorted lists below cannot come from the
  // order of creation.
  for (auto name : {u"b.txt", u"A.TXT", u"c.log", u"README", u"a.txt.bak", u"Sub"})
    ASSERT_TRUE(name == std::u16string_view(u"Sub") ? ce::CreateDirectory(std::u16string(u"\\W\\") + name)
                                                    : Put(std::u16string(u"\\W\\") + name, "x"));
  ASSERT_TRUE(ce::SetFileAttributes(u"\\W\\c.log", ce::FILE_ATTRIBUTE_HIDDEN));  // makes a side table
  using V = std::vector<std::u16string>;
  // The order ignores case: README stands between c.log and Sub. "A.TXT" comes before "a.txt.bak",
  // which begins with the same letters.
  EXPECT_EQ(FindAll(u"\\W\\*.*"), (V{u"A.TXT", u"a.txt.bak", u"b.txt", u"c.log", u"README", u"Sub"}));
  EXPECT_EQ(FindAll(u"\\W\\*"), FindAll(u"\\W\\*.*"));
  EXPECT_EQ(FindAll(u"\\w\\*.TXT"), (V{u"A.TXT", u"b.txt"}));
  EXPECT_EQ(FindAll(u"\\W\\?.*"), (V{u"A.TXT", u"a.txt.bak", u"b.txt", u"c.log"}));
  EXPECT_EQ(FindAll(u"\\W\\?.???"), (V{u"A.TXT", u"b.txt", u"c.log"}));
  EXPECT_EQ(FindAll(u"\\W\\readme"), (V{u"README"}));
  EXPECT_EQ(FindAll(u"W\\*.log"), (V{u"c.log"}));

  ce::WIN32_FIND_DATA fd;
  // An existing folder without a match and a missing folder give different errors.
  EXPECT_EQ(ce::FindFirstFile(u"\\W\\*.doc", &fd), ce::InvalidHandle());
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ce::FindFirstFile(u"\\None\\*.*", &fd), ce::InvalidHandle());
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(ce::FindFirstFile(u"\\W\\..", &fd), ce::InvalidHandle());
  EXPECT_EQ(ce::FindFirstFile(u"\\W\\a:*", &fd), ce::InvalidHandle());
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_NAME);

  ce::UniqueHandle h(ce::FindFirstFile(u"\\W\\Sub", &fd));
  ASSERT_TRUE(h);
  // Compared for equality and not by a bit test, so an extra attribute would fail here as well.
  EXPECT_EQ(fd.dwFileAttributes, ce::FILE_ATTRIBUTE_DIRECTORY);
  ce::UniqueHandle h2(ce::FindFirstFile(u"\\W\\c.log", &fd));
  EXPECT_EQ(fd.dwFileAttributes, ce::FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(fd.nFileSizeLow, 1u);
  EXPECT_FAILS_WITH(ce::FindClose(ce::InvalidHandle()), ce::ERROR_INVALID_HANDLE);
}

TEST(Find, UndisturbedByDeletionsDuringTheSearch) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\D"));
  // One digit per name keeps the name order the same as the counting order.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Put(u"\\D\\f" + ce::Utf8ToUtf16(std::to_string(i)) + u".txt", "x"));
  // Delete each match as it comes (a delete job does), and one further ahead.
  std::vector<std::u16string> seen;
  ce::WIN32_FIND_DATA fd;
  ce::HANDLE h = ce::FindFirstFile(u"\\D\\*.txt", &fd);
  ASSERT_TRUE(ce::IsValidHandle(h));
  do {
    seen.push_back(fd.cFileName);
    ASSERT_TRUE(ce::DeleteFile(u"\\D\\" + fd.cFileName));
    if (fd.cFileName == u"f2.txt") {
      ASSERT_TRUE(ce::DeleteFile(u"\\D\\f7.txt"));
    }
  } while (ce::FindNextFile(h, &fd));
  ce::FindClose(h);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"f0.txt", u"f1.txt", u"f2.txt", u"f3.txt", u"f4.txt", u"f5.txt",
                                               u"f6.txt", u"f8.txt", u"f9.txt"}));
  // The loop removed nine files and f7.txt went early, so the folder is empty and can be removed.
  EXPECT_TRUE(FindAll(u"\\D\\*.*").empty());
  EXPECT_TRUE(ce::RemoveDirectory(u"\\D"));
}

TEST(Find, MountsShowAsTemporaryFolders) {
  ce::test::TempTerminal term;
  // One mount is given without a leading backslash and the next one with it; both are listed below
  // without it.
  term.AddMount(u"FlashDisk");
  term.AddMount(u"\\\uFF92\uFF93\uFF98 \uFF76\uFF70\uFF84\uFF9E");
  ASSERT_TRUE(ce::CreateDirectory(u"\\Windows"));
  // A plain folder whose name begins with a mount's name must not be taken for the mount.
  ASSERT_TRUE(ce::CreateDirectory(u"\\FlashDisk2"));
  const ce::DWORD mount = ce::FILE_ATTRIBUTE_DIRECTORY | ce::FILE_ATTRIBUTE_TEMPORARY;
  ce::WIN32_FIND_DATA fd;
  std::vector<std::pair<std::u16string, ce::DWORD>> seen;
  ce::HANDLE h = ce::FindFirstFile(u"\\*.*", &fd);
  ASSERT_TRUE(ce::IsValidHandle(h));
  do seen.emplace_back(fd.cFileName, fd.dwFileAttributes);
  while (ce::FindNextFile(h, &fd));
  ce::FindClose(h);
  EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, ce::DWORD>>{
                      {u"FlashDisk", mount},
                      {u"FlashDisk2", ce::FILE_ATTRIBUTE_DIRECTORY},
                      {u"Windows", ce::FILE_ATTRIBUTE_DIRECTORY},
                      {u"\uFF92\uFF93\uFF98 \uFF76\uFF70\uFF84\uFF9E", mount}}));
  EXPECT_EQ(ce::GetFileAttributes(u"\\flashdisk"), mount);
  EXPECT_EQ(ce::Mounts().size(), 2u);
  EXPECT_FAILS_WITH(ce::RemoveDirectory(u"\\FlashDisk"), ce::ERROR_ACCESS_DENIED);
  EXPECT_FAILS_WITH(ce::MoveFile(u"\\FlashDisk", u"\\Card"), ce::ERROR_ACCESS_DENIED);
  // Taken out of the list, the card is gone; its folder is a plain folder.
  term.SetConf("mounts", "FlashDisk");
  // The folder is still there but has lost the temporary attribute, so the shortened list already
  // counts for this call.
  EXPECT_EQ(ce::GetFileAttributes(u"\\\uFF92\uFF93\uFF98 \uFF76\uFF70\uFF84\uFF9E"), ce::FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
