// Send lists and the names of transferred files: the totals of a list, the
// record of a file found, its host-side name, and the terminal-side name of
// a file that a receive job brings.
#include "kirp/send_list.h"

#include <gtest/gtest.h>

#include "ce/clock.h"
#include "ce/file.h"
#include "ce/testing/system_time.h"
#include "kirp/file_access.h"
#include "kirp/scratch_terminal.h"
#include "kirp/test_files.h"
#include "kirp/transfer_names.h"

namespace kirp {
namespace {

// The ASSERT macros return from the function they stand in, so a failure here ends this helper and
// is recorded, but the calling test runs on.
void Folder(const std::string& path) { ASSERT_TRUE(ce::CreateDirectory(*ToPlatformPath(path))) << path; }
void File(const std::string& path, std::string_view content, ce::DWORD attributes = ce::FILE_ATTRIBUTE_NORMAL) {
  ASSERT_TRUE(WriteTestFile(path, content, attributes)) << path;
}

// Returns the directory entry the way a search would deliver it, which is what FillFileInfo takes.
// It checks with EXPECT because ASSERT cannot be used in a function that returns a value.
ce::WIN32_FIND_DATA Entry(const std::string& path) {
  ce::WIN32_FIND_DATA entry{};
  const ce::HANDLE find = ce::FindFirstFile(*ToPlatformPath(path), &entry);
  EXPECT_TRUE(ce::IsValidHandle(find)) << path;
  ce::FindClose(find);
  return entry;
}

// Takes the time as the terminal's clock would show it and stores it as UTC, so a time zone must
// be set before this is called. The null arguments leave the creation and access times as they
// are. The file is opened for writing, so it must not be read-only yet.
void SetWritten(const std::string& path, const ce::SYSTEMTIME& local) {
  ce::FILETIME ft{}, utc{};
  ASSERT_TRUE(ce::SystemTimeToFileTime(&local, &ft));
  ASSERT_TRUE(ce::LocalFileTimeToFileTime(&ft, &utc));
  const ce::HANDLE h =
      ce::CreateFile(*ToPlatformPath(path), ce::GENERIC_READ | ce::GENERIC_WRITE, 0, ce::OPEN_EXISTING, 0);
  ASSERT_TRUE(ce::IsValidHandle(h));
  ASSERT_TRUE(ce::SetFileTime(h, nullptr, nullptr, &utc));
  ce::CloseHandle(h);
}

class SendListTest : public ::testing::Test {
 protected:
  // The sizes 5, 3 and 7 give a different sum for every choice of files, so a total tells which
  // files were counted.
  void SetUp() override {
    Folder("\\D");
    Folder("\\D\\Sub");
    File("\\D\\a.txt", "12345");
    File("\\D\\b.txt", "123");
    File("\\D\\Sub\\c.txt", "1234567");
  }
  ScratchTerminal terminal_;
  WildcardSearch search_;
  EndStatus status_;
};

TEST_F(SendListTest, TotalsCountEveryMatchOfEveryName) {
  SendTotals totals;
  // Names in a list are parted by "::". The first finds a.txt and b.txt in \D alone, the second
  // adds c.txt from Sub: 5 + 3 + 7 = 15.
  ASSERT_EQ(CountSendList(search_, "\\D\\*.txt::\\D\\Sub\\c.txt", SearchMode::kFolder, true, &totals, status_), 0);
  EXPECT_EQ(totals.count, 3);
  EXPECT_EQ(totals.total_bytes, 15u);
  EXPECT_EQ(totals.overwrite, 1);
  // One name now reaches all three files through the sub-folder. The totals of the first call are
  // still in the structure, so a count of 3 and not 6 shows that each call starts afresh.
  ASSERT_EQ(CountSendList(search_, "\\D\\*.txt", SearchMode::kTree, false, &totals, status_), 0);
  EXPECT_EQ(totals.count, 3);
  EXPECT_EQ(totals.overwrite, 0);
  const auto packed = PackTotals(totals);
  EXPECT_EQ(std::vector<std::uint8_t>(packed.begin(), packed.end()),
            (std::vector<std::uint8_t>{3, 0, 15, 0, 0, 0, 0}));
}

TEST_F(SendListTest, NothingMatchingIsNoFileMatched) {
  SendTotals totals;
  // \E does not exist, yet this counts as no match and not as a failure of the search. The list is
  // refused only because none of its names found a file.
  EXPECT_EQ(CountSendList(search_, "\\D\\*.zip::\\E\\*.*", SearchMode::kTree, false, &totals, status_), -1);
  EXPECT_EQ(status_.Value(), 0x0202);
  // One name that matches is enough for the list.
  status_.Clear();
  EXPECT_EQ(CountSendList(search_, "\\D\\*.zip::\\D\\a.txt", SearchMode::kFolder, false, &totals, status_), 0);
  EXPECT_EQ(totals.count, 1);
  // A name outside the tree is a name that cannot be converted.
  EXPECT_EQ(CountSendList(search_, "\\D\\..\\..\\x", SearchMode::kFolder, false, &totals, status_), -1);
  // This status differs from the 0x0202 of an empty result, so the two causes can be told apart.
  EXPECT_EQ(status_.Value(), 0x0106);
}

TEST_F(SendListTest, TheRecordOfAFileCarriesItsLocalDosTimeAndAttributeByte) {
  // Must come before SetWritten, which converts with this bias: 14:07:31 local is stored as
  // 05:07:31 UTC, and the record has to bring back 14:07.
  terminal_.SetConf("tz_bias", "-540");  // the terminal runs nine hours ahead of UTC
  File("\\D\\r.txt", "abc");
  SetWritten("\\D\\r.txt", ce::test::MakeSystemTime(2005, 8, 6, 14, 7, 31));
  // The attributes are set after the time, since SetWritten could not open a read-only file for
  // writing.
  ASSERT_EQ(SetAttributes("\\D\\r.txt", ce::FILE_ATTRIBUTE_READONLY | ce::FILE_ATTRIBUTE_ARCHIVE), 0);
  const FileInfoRecord record = FillFileInfo(Entry("\\D\\r.txt"));
  EXPECT_EQ(record.size, 3u);
  EXPECT_EQ(PackTime(record.time), PackTime({6, 8, 2005, 30, 7, 14})) << "the DOS time keeps even seconds";
  // Read-only is 0x01 and archive is 0x20, together 0x21. The name stays empty, as FillFileInfo
  // leaves it to its caller.
  EXPECT_EQ(record.attributes, 0x21);
  EXPECT_TRUE(record.name.empty());
}

TEST_F(SendListTest, DatesOutsideTheRecordsRangeAreBroughtIntoIt) {
  File("\\D\\old.txt", "o");
  File("\\D\\new.txt", "n");
  SetWritten("\\D\\old.txt", ce::test::MakeSystemTime(1975, 3, 4, 5, 6, 7));
  SetWritten("\\D\\new.txt", ce::test::MakeSystemTime(2090, 3, 4, 5, 6, 7));
  const TimeRecord old_time = FillFileInfo(Entry("\\D\\old.txt")).time;
  // The whole time moves to the nearest end of the range, not just the year: March 1975 becomes 1
  // January 1980, midnight. At the upper end the second is 58, the last even one.
  EXPECT_EQ(PackTime(old_time), PackTime({1, 1, 1980, 0, 0, 0}));
  const TimeRecord new_time = FillFileInfo(Entry("\\D\\new.txt")).time;
  EXPECT_EQ(PackTime(new_time), PackTime({31, 12, 2079, 58, 59, 23}));
}

TEST_F(SendListTest, HostSideNamesFollowTheSearchMode) {
  // SendName needs the search started but no match fetched: it works from the searched folder and
  // the mode. In kTree the path below that folder is kept, in kFolder only the file name.
  search_.StartSearch("\\D\\*.txt", SearchMode::kTree);
  EXPECT_EQ(SendName("\\HOST\\", search_, "\\D\\Sub\\c.txt"), "\\HOST\\Sub\\c.txt");
  search_.StartSearch("\\D\\*.txt", SearchMode::kFolder);
  EXPECT_EQ(SendName("\\HOST\\", search_, "\\D\\a.txt"), "\\HOST\\a.txt");
  search_.StartSearch("a.txt", SearchMode::kTree);  // looked up in \windows
  EXPECT_EQ(SendName("\\H\\", search_, "\\windows\\Sub\\a.txt"), "\\H\\Sub\\a.txt");
}

TEST(ReceiveNameTest, TerminalSideNamesFollowTheSearchMode) {
  struct Row {
    std::string received, job_names, folder;
    SearchMode mode;
    std::optional<std::string> name;
  };
  const std::vector<Row> rows = {
      {"C:\\HOST\\sub\\x.txt", "\\HOST\\*.*", "\\T\\", SearchMode::kFolder, "\\T\\x.txt"},
      {"C:\\HOST\\sub\\x.txt", "\\HOST\\*.*", "\\T\\", SearchMode::kTree, "\\T\\sub\\x.txt"},
      {"C:\\host\\sub\\x.txt", "\\HOST\\*.*", "\\T\\", SearchMode::kTree, "\\T\\sub\\x.txt"},
      {"C:\\B\\y.txt", "\\A\\*.txt::\\B\\*.txt", "\\T\\", SearchMode::kTree, "\\T\\y.txt"},
      {"C:\\Other\\y.txt", "\\A\\*.txt::\\B\\*.txt", "\\T\\", SearchMode::kTree, std::nullopt},
      {"C:\\Other\\y.txt", "y.txt", "\\T\\", SearchMode::kTree, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReceiveName(row.received, row.job_names, row.folder, row.mode), row.name) << row.received;
  }
}

}  // namespace
}  // namespace kirp
