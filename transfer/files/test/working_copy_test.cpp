// Working names and working copies beside a file: never over a user's file.
#include "kirp/working_copy.h"

#include <gtest/gtest.h>

#include "ce/file.h"
#include "ce/last_error.h"
#include "kirp/file_access.h"
#include "kirp/scratch_terminal.h"
#include "kirp/test_files.h"

namespace kirp {
namespace {

class WorkingCopyTest : public ::testing::Test {
 protected:
  void Make(const std::string& path, const std::string& text, ce::DWORD attributes = ce::FILE_ATTRIBUTE_NORMAL) {
    ASSERT_TRUE(WriteTestFile(path, text, attributes)) << path;
  }
  std::string Read(const std::string& path) { return ReadTestFile(path).value_or("<missing>"); }
  ce::DWORD Attributes(const std::string& path) { return TestFileAttributes(path); }

  ScratchTerminal terminal_;
};

TEST_F(WorkingCopyTest, MakeTempNameTable) {
  struct Case {
    int kind;
    const char* path;
    int result;
    const char* after;
  };
  const Case cases[] = {
      {kTempNameCheckFile, "\\FlashDisk\\A.TXT", 0, "\\FlashDisk\\A.TXT"},
      {kTempNameCheckFile, "A.TXT", -1, "A.TXT"},
      {kTempNameCheckFile, "\\FlashDisk\\", -1, "\\FlashDisk\\"},
      {kTempNameCheckLocalFile, "\\A\\B", 0, "\\A\\B"},
      {kTempNameCheckFileOrFolder, "\\FlashDisk\\", 1, "\\FlashDisk\\"},
      {kTempNameCheckFileOrFolder, "\\FlashDisk\\A.TXT", 0, "\\FlashDisk\\A.TXT"},
      {kTempNameCheckFileOrFolder, "A.TXT", -1, "A.TXT"},
      {kTempNameAppend, "\\FlashDisk\\Sub\\A.TXT", 0, "\\FlashDisk\\Sub\\WB.ADD"},
      {kTempNameBackup, "C:\\\x95\x5C\\A.TXT", 0, "C:\\\x95\x5C\\WB.TMP"},
      {kTempNameBackup, "A.TXT", -1, "A.TXT"},
      {7, "\\A\\B", -1, "\\A\\B"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(MakeTempName(c.kind, path), c.result) << c.kind << " " << c.path;
    EXPECT_EQ(path, c.after);
  }
  std::string long_path = "\\A\\" + std::string(253, 'B');
  EXPECT_EQ(MakeTempName(kTempNameCheckFile, long_path), -1);
  long_path.pop_back();
  EXPECT_EQ(MakeTempName(kTempNameCheckFile, long_path), 0);
}

TEST_F(WorkingCopyTest, CopiesNeverTakeAUsersFile) {
  Make("\\Temp\\DATA.TXT", "original", ce::FILE_ATTRIBUTE_READONLY);
  Make("\\Temp\\WB.TMP", "a user's file");
  Make("\\Temp\\WB1.TMP", "another one");

  auto backup = MakeBackupCopy("\\Temp\\DATA.TXT");
  ASSERT_TRUE(backup);
  EXPECT_EQ(*backup, "\\Temp\\WB2.TMP");
  EXPECT_EQ(Read(*backup), "original");
  EXPECT_EQ(Attributes(*backup), ce::FILE_ATTRIBUTE_READONLY) << "the copy keeps the attributes";
  EXPECT_EQ(Read("\\Temp\\WB.TMP"), "a user's file");
  EXPECT_EQ(Read("\\Temp\\WB1.TMP"), "another one");

  // The file itself named like a working copy.
  auto own = MakeBackupCopy("\\Temp\\WB.TMP");
  ASSERT_TRUE(own);
  EXPECT_EQ(*own, "\\Temp\\WB3.TMP");

  auto append = MakeWorkingFile("\\Temp\\DATA.TXT", WorkingCopyKind::kAppend);
  ASSERT_TRUE(append);
  EXPECT_EQ(*append, "\\Temp\\WB.ADD");
  EXPECT_EQ(Read(*append), "");
  EXPECT_EQ(*MakeWorkingFile("\\Temp\\DATA.TXT", WorkingCopyKind::kAppend), "\\Temp\\WB1.ADD");

  EXPECT_EQ(DeleteWorkingCopy(*backup), 0);
  EXPECT_EQ(Attributes(*backup), ce::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(DeleteWorkingCopy(*backup), 0) << "a file that is not there counts as deleted";

  // A missing folder or a source that cannot be read makes no copy.
  EXPECT_FALSE(MakeBackupCopy("\\Temp\\NONE.TXT"));
  EXPECT_FALSE(MakeWorkingFile("\\NoFolder\\A.TXT", WorkingCopyKind::kAppend));
  EXPECT_FALSE(MakeWorkingFile("A.TXT", WorkingCopyKind::kAppend));
}

TEST_F(WorkingCopyTest, RestoreOriginal) {
  Make("\\Temp\\T.TXT", "original", ce::FILE_ATTRIBUTE_READONLY);
  auto backup = MakeBackupCopy("\\Temp\\T.TXT");
  ASSERT_TRUE(backup);
  ASSERT_EQ(SetAttributes("\\Temp\\T.TXT", ce::FILE_ATTRIBUTE_NORMAL), 0);
  Make("\\Temp\\T.TXT", "spoiled", ce::FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(RestoreOriginal("\\Temp\\T.TXT", *backup), 0);
  EXPECT_EQ(Read("\\Temp\\T.TXT"), "original");
  EXPECT_EQ(Attributes("\\Temp\\T.TXT"), ce::FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Attributes(*backup), ce::INVALID_FILE_ATTRIBUTES);

  // A spoiled file that cannot go leaves the backup where it is.
  backup = MakeBackupCopy("\\Temp\\T.TXT");
  ASSERT_TRUE(backup);
  const ce::HANDLE holder = ce::CreateFile(u"\\Temp\\T.TXT", ce::GENERIC_READ, 0, ce::OPEN_EXISTING, 0);
  ASSERT_TRUE(ce::IsValidHandle(holder));
  EXPECT_EQ(RestoreOriginal("\\Temp\\T.TXT", *backup), -1);
  EXPECT_EQ(LastError(), ce::ERROR_SHARING_VIOLATION);
  ce::CloseHandle(holder);
  EXPECT_EQ(Read(*backup), "original");

  // Without a backup only the spoiled file goes.
  Make("\\Temp\\NEW.TXT", "partial");
  EXPECT_EQ(RestoreOriginal("\\Temp\\NEW.TXT", std::nullopt), 0);
  EXPECT_EQ(Attributes("\\Temp\\NEW.TXT"), ce::INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace kirp
