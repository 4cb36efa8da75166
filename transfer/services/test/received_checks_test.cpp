// What a terminal takes from the peer: a TransInformation, each entry's
// FileInformation (its fields, its name, its target here), the names of a
// file list, and the folders a received name needs.
#include "kirp/received_checks.h"

#include <gtest/gtest.h>

#include "ce/file.h"
#include "kirp/file_access.h"
#include "kirp/make_folders.h"
#include "kirp/scratch_terminal.h"
#include "kirp/test_files.h"
#include "kirp/text_convert.h"

namespace kirp {
namespace {

// Builds the bytes of one FileInformation as they come from the peer: the fixed head, the name,
// and one more byte, zero from the vector's fill, for the terminator. The size is 5 for every
// record built here. TimeRecord runs day, month, year, second, minute, hour, so the default time
// is 6 August 2005, 14:07:30.
std::vector<std::uint8_t> Info(std::string name, std::uint8_t attributes = 0x20, TimeRecord time = {6, 8, 2005, 30, 7, 14}) {
  FileInfoRecord r{5, time, attributes, std::move(name)};
  std::vector<std::uint8_t> bytes(kFileInfoHeadSize + r.name.size() + 1);
  PackFileInfo(r, bytes);
  return bytes;
}

bool Exists(const std::string& path) { return TestFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES; }

class ReceivedChecksTest : public ::testing::Test {
 protected:
  // Clears the status first, so that the value read after a call belongs to that call alone. The
  // request is not cleared: an overwrite flag set in trans_info stays in force for the calls that
  // follow, which the overwrite test relies on.
  int Check(const std::vector<std::uint8_t>& data, const FileCheck& check = {}) {
    status_.Clear();
    return CheckFileInformation(data, check, request_, status_);
  }
  ScratchTerminal terminal_;
  ReceivedRequest request_;
  EndStatus status_;
};

TEST_F(ReceivedChecksTest, TheRecordsFieldsAndNameAreChecked) {
  struct Row {
    const char* what;
    TimeRecord time;
    std::string name;
    std::uint16_t status;  // 0: accepted
  };
  // Each refused row changes one thing from the valid row, so its status can be put down to that
  // one field or name. Years 1980 to 2079 are taken, both ends included. A bad field or an empty
  // name gives 0x0107; a name that cannot stand for a file in the tree gives 0x0106.
  const std::vector<Row> rows = {
      {"valid", {6, 8, 2005, 30, 7, 14}, "\\Temp\\a.txt", 0},
      {"first day", {1, 1, 1980, 0, 0, 0}, "\\Temp\\a.txt", 0},
      {"last day", {31, 12, 2079, 59, 59, 23}, "\\Temp\\a.txt", 0},
      {"day 0", {0, 8, 2005, 30, 7, 14}, "\\Temp\\a.txt", 0x0107},
      {"day 32", {32, 8, 2005, 30, 7, 14}, "\\Temp\\a.txt", 0x0107},
      {"month 13", {6, 13, 2005, 30, 7, 14}, "\\Temp\\a.txt", 0x0107},
      {"year 1979", {6, 8, 1979, 30, 7, 14}, "\\Temp\\a.txt", 0x0107},
      {"year 2080", {6, 8, 2080, 30, 7, 14}, "\\Temp\\a.txt", 0x0107},
      {"second 60", {6, 8, 2005, 60, 7, 14}, "\\Temp\\a.txt", 0x0107},
      {"minute 60", {6, 8, 2005, 30, 60, 14}, "\\Temp\\a.txt", 0x0107},
      {"hour 24", {6, 8, 2005, 30, 7, 24}, "\\Temp\\a.txt", 0x0107},
      {"no name", {6, 8, 2005, 30, 7, 14}, "", 0x0107},
      {"outside the tree", {6, 8, 2005, 30, 7, 14}, "\\Temp\\..\\..\\etc\\passwd", 0x0106},
      {"a device", {6, 8, 2005, 30, 7, 14}, "\\COM1:", 0x0106},
      {"a wildcard", {6, 8, 2005, 30, 7, 14}, "\\Temp\\*.txt", 0x0106},
  };
  for (const Row& row : rows) {
    // The accepted rows can share one name because the check makes no file; a later row never
    // meets a target left by an earlier one.
    EXPECT_EQ(Check(Info(row.name, 0x20, row.time)), row.status == 0 ? 0 : -1) << row.what;
    EXPECT_EQ(status_.Value(), row.status) << row.what;
  }
  // A name in data of 524 bytes or more is not taken.
  std::vector<std::uint8_t> long_data = Info("\\Temp\\" + std::string(505, 'n'));
  ASSERT_EQ(long_data.size(), 524u);
  EXPECT_EQ(Check(long_data), -1);
}

TEST_F(ReceivedChecksTest, TheTargetLosesItsDriveAndGetsItsFolders) {
  // Neither folder exists yet. The check drops the drive from the name and then makes both levels,
  // so a caller finds the folders ready once it returns 0.
  ASSERT_EQ(Check(Info("C:\\New\\Deeper\\f.bin")), 0);
  EXPECT_EQ(request_.file_info.name, "\\New\\Deeper\\f.bin");
  EXPECT_TRUE(Exists("\\New\\Deeper"));
  EXPECT_FALSE(Exists("\\New\\Deeper\\f.bin")) << "only the folders are made";
  EXPECT_EQ(request_.file_info.size, 5u);
}

TEST_F(ReceivedChecksTest, ExistingTargetsAsTheOverwriteFlagAndTheJobAllow) {
  ASSERT_TRUE(WriteTestFile("\\Temp\\ro.txt", "old", ce::FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(ce::CreateDirectory(u"\\Temp\\Dir"));
  ASSERT_TRUE(WriteTestFile("\\Temp\\file", "f"));
  // With this flag at 0 the read-only target is refused, unless the job's own replace_read_only
  // allows it. Either permission is enough by itself, as the next two calls show.
  request_.trans_info.overwrite = 0;
  EXPECT_EQ(Check(Info("\\Temp\\ro.txt")), -1);
  EXPECT_EQ(status_.Value(), 0x0400);
  FileCheck replace;
  replace.replace_read_only = true;
  EXPECT_EQ(Check(Info("\\Temp\\ro.txt"), replace), 0) << "the job's O replaces it";
  request_.trans_info.overwrite = 1;
  EXPECT_EQ(Check(Info("\\Temp\\ro.txt")), 0) << "the transfer's flag leaves it to the writer";

  // A clash between a file and a folder does not depend on the overwrite flag, so both of its
  // values must give the same results.
  for (std::uint8_t flag : {0, 1}) {
    request_.trans_info.overwrite = flag;
    EXPECT_EQ(Check(Info("\\Temp\\Dir")), -1) << "a file cannot take a folder's place";
    EXPECT_EQ(status_.Value(), 0x0107);
    EXPECT_EQ(Check(Info("\\Temp\\Dir", kAttributeFolder)), 0) << "a folder that is there is accepted";
    EXPECT_EQ(Check(Info("\\Temp\\file", kAttributeFolder)), -1) << "a folder cannot take a file's place";
  }
}

// The folder part of the job's name, \HOST\, is cut from the received name and the rest is put
// behind terminal_folder. In kTree the rest keeps its sub-folder: C:\HOST\a\b.txt leaves a\b.txt,
// which becomes \Temp\In\a\b.txt.
TEST_F(ReceivedChecksTest, AReceiveJobMapsTheNameBelowItsFolder) {
  FileCheck check;
  check.map_names = true;
  check.job_names = "\\HOST\\*.*";
  check.terminal_folder = "\\Temp\\In\\";
  check.mode = SearchMode::kTree;
  ASSERT_EQ(Check(Info("C:\\HOST\\a\\b.txt"), check), 0);
  EXPECT_EQ(request_.file_info.name, "\\Temp\\In\\a\\b.txt");
  EXPECT_TRUE(Exists("\\Temp\\In\\a"));
  EXPECT_EQ(Check(Info("C:\\ELSEWHERE\\b.txt"), check), -1) << "a name that does not map has no place here";
  EXPECT_EQ(status_.Value(), 0x0107);
}

TEST_F(ReceivedChecksTest, StorageFoldersAreNeverMadeOnlyUsedWhenMounted) {
  // \FlashDisk of the scratch terminal is a plain folder that is there.
  EXPECT_EQ(MakeFolders("\\FlashDisk\\In\\x.txt"), 0);
  const std::string card2 = std::string(kStorageCard2Folder);
  EXPECT_EQ(MakeFolders(card2 + "\\x.txt"), -1) << "no second card";
  EXPECT_FALSE(Exists(card2));
  // The mount is named without its leading separator, hence substr(1). From here on the same card
  // path is accepted, and folders below it are made.
  terminal_.AddMount(*ToWide(kFailOnInvalid, card2.substr(1)));
  EXPECT_EQ(MakeFolders(card2 + "\\In\\x.txt"), 0);
  EXPECT_TRUE(Exists(card2 + "\\In"));
  // In has to go first, since only an empty folder can be removed. It is empty because MakeFolders
  // takes the last part of a path as a file name and makes nothing for it.
  ASSERT_EQ(ce::RemoveDirectory(u"\\FlashDisk\\In"), 1);
  ASSERT_EQ(ce::RemoveDirectory(u"\\FlashDisk"), 1);
  // The lower-case spelling must still be known as the storage folder; taken for an ordinary name,
  // it would be made and the call would give 0.
  EXPECT_EQ(MakeFolders("\\flashdisk\\x.txt"), -1) << "not mounted";
}

TEST_F(ReceivedChecksTest, FolderLevelsAreCutAtSeparatorsOnly) {
  // A file in the root needs no folder, so there is nothing to make and the call succeeds. A name
  // without any separator is refused instead.
  EXPECT_EQ(MakeFolders("\\root.txt"), 0);
  EXPECT_EQ(MakeFolders("noFolder.txt"), -1);
  EXPECT_EQ(MakeFolders("\\Temp\\Only\\"), -1) << "no file name";
  // ソ (0x83 0x5C) ends with the separator's byte but is one character.
  EXPECT_EQ(MakeFolders("\\Temp\\\x83\x5C\\\x95\x5C\\x.txt"), 0);
  // A cut at every 0x5C byte would split both names in the middle. The two listings prove that
  // each character became one whole folder, one inside the other.
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"ソ"}));
  EXPECT_EQ(FolderNames(u"\\Temp\\ソ"), (std::vector<std::string>{"表"}));
  EXPECT_EQ(MakeFolderLevels("\\Temp\\a\\\\b\\", kReceivedStorageFolders), -1) << "an empty level";
  ASSERT_TRUE(WriteTestFile("\\Temp\\plain", "f"));
  EXPECT_EQ(MakeFolders("\\Temp\\plain\\x.txt"), -1) << "a file is in the way";
}

TEST_F(ReceivedChecksTest, TransInformationAndFileListNames) {
  // The count is two bytes and the total four, both low byte first, and the last byte is the
  // overwrite flag: 2, 0 is 2 files and 10, 0, 0, 0 is 10 bytes. The flag may be 0 or 1; the same
  // data with a 2 there is refused.
  EXPECT_EQ(CheckTransInformation(std::vector<std::uint8_t>{2, 0, 10, 0, 0, 0, 1}, request_, status_), 0);
  EXPECT_EQ(request_.trans_info.file_count, 2);
  EXPECT_EQ(request_.trans_info.total_bytes, 10u);
  EXPECT_EQ(CheckTransInformation(std::vector<std::uint8_t>{2, 0, 10, 0, 0, 0, 2}, request_, status_), -1);
  EXPECT_EQ(status_.Value(), 0x0107);

  status_.Clear();
  // 510 letters and the terminator make 511 bytes, the longest list taken. The stored names leave
  // the terminator out, hence the 510 below.
  std::vector<std::uint8_t> names(511, 'a');
  names.back() = 0;
  EXPECT_EQ(TakeRequestNames(names, 'w', request_, status_), 0);
  EXPECT_EQ(request_.names.size(), 510u);
  EXPECT_EQ(request_.mode, SearchMode::kTree);
  names.push_back(0);
  EXPECT_EQ(TakeRequestNames(names, 'r', request_, status_), -1) << "512 bytes";
  EXPECT_EQ(TakeRequestNames(std::vector<std::uint8_t>{'a', 0}, 'x', request_, status_), -1) << "no such sub-code";
  EXPECT_EQ(status_.Value(), 0x0107);
}

}  // namespace
}  // namespace kirp
