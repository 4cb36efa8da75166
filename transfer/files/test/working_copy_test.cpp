// Working names and working copies beside a file: never over a user's file,
// put in their places in one step, and never left behind by a run cut off.
#include "kirp/working_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ce/file.h"
#include "ce/last_error.h"
#include "kirp/file_access.h"
#include "kirp/recovery_journal.h"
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

TEST_F(WorkingCopyTest, PutInPlaceKeepsTheMoveAsideRuleWhereAsked) {
  struct Case {
    const char* what;
    const char* target;
    bool in_use;
    InUseTarget rule;
    int result;
    const char* aside;  // where the old file is kept, if anywhere
  };
  const Case cases[] = {
      {"a new name", "\\Temp\\NEW.TXT", false, InUseTarget::kMoveAside, 0, nullptr},
      {"a file", "\\Temp\\DATA.TXT", false, InUseTarget::kMoveAside, 0, nullptr},
      {"a file in use", "\\Temp\\DATA.TXT", true, InUseTarget::kMoveAside, 0, "\\Temp\\DATA.#$%"},
      {"a file in use, refused", "\\Temp\\DATA.TXT", true, InUseTarget::kRefuse, -1, nullptr},
      {"a library", "\\Temp\\LIB.DLL", false, InUseTarget::kMoveAside, 0, "\\Temp\\LIB.#$%"},
      {"a library, refused", "\\Temp\\LIB.DLL", false, InUseTarget::kRefuse, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make("\\Temp\\DATA.#$%", "an older one");
    if (std::string(c.target) != "\\Temp\\NEW.TXT") Make(c.target, "old");
    const auto working = MakeWorkingFile(c.target, WorkingCopyKind::kBackup);
    ASSERT_TRUE(working);
    Make(*working, "new", ce::FILE_ATTRIBUTE_ARCHIVE);
    ce::UniqueHandle holder;
    if (c.in_use) {
      holder.reset(ce::CreateFile(*ToPlatformPath(c.target), ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
    }
    EXPECT_EQ(PutWorkingFileInPlace(*working, c.target, std::nullopt, c.rule), c.result);
    if (c.result == 0) {
      EXPECT_EQ(Read(c.target), "new");
      EXPECT_EQ(Attributes(c.target), ce::FILE_ATTRIBUTE_ARCHIVE);
      EXPECT_EQ(Attributes(*working), ce::INVALID_FILE_ATTRIBUTES);
    } else {
      EXPECT_EQ(LastError(), ce::ERROR_SHARING_VIOLATION);
      EXPECT_EQ(Read(c.target), "old");
      EXPECT_EQ(Read(*working), "new");
    }
    if (c.aside) {
      EXPECT_EQ(Read(c.aside), "old");
    }
    holder.reset();
    for (const std::string& f : {*working, std::string(c.target), std::string("\\Temp\\DATA.#$%"),
                                 std::string("\\Temp\\LIB.#$%")}) {
      DeleteWorkingCopy(f);
    }
  }
}

// A run cut off at any step of making, filling and putting in place its
// working files: the journal it leaves makes the next run's claim delete
// what is left and give each target the attributes it had or was to have.
TEST_F(WorkingCopyTest, TheNextClaimOfTheJournalPutsRightWhatARunLeft) {
  Make("\\Temp\\KEPT.TXT", "the original", ce::FILE_ATTRIBUTE_READONLY);
  Make("\\Temp\\DONE.TXT", "the new file", ce::FILE_ATTRIBUTE_NORMAL);
  Make("\\Temp\\WB.ADD", "a user's file named like a working copy");
  {
    const auto journal = RecoveryJournal::Claim();
    ASSERT_TRUE(journal);
    ASSERT_EQ(RecoveryJournal::Active(), journal.get());
    // Cut off with a backup copy made, an append's working file half written,
    // a received file about to take its target's place (the read-only
    // target made writable for it), and one that had just taken its place.
    ASSERT_TRUE(MakeBackupCopy("\\Temp\\KEPT.TXT"));
    ASSERT_EQ(*MakeWorkingFile("\\Temp\\KEPT.TXT", WorkingCopyKind::kAppend), "\\Temp\\WB1.ADD");
    const auto received = MakeWorkingFile("\\Temp\\KEPT.TXT", WorkingCopyKind::kBackup);
    ASSERT_TRUE(received);
    Make(*received, "half of it");
    ASSERT_TRUE(journal->EnterReplacing(*received, "\\Temp\\KEPT.TXT", ce::FILE_ATTRIBUTE_READONLY, 0x20));
    ASSERT_EQ(SetAttributes("\\Temp\\KEPT.TXT", ce::FILE_ATTRIBUTE_NORMAL), 0);
    ASSERT_TRUE(journal->EnterReplacing("\\Temp\\WB9.TMP", "\\Temp\\DONE.TXT", std::nullopt,
                                        ce::FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(journal->WorkingFiles().size(), 4u);
    EXPECT_EQ(FolderNames(u"\\Windows"), std::vector<std::string>{"KIRP_MRL.JNL"});
  }
  EXPECT_EQ(FolderNames(u"\\Temp").size(), 6u) << "what the run left";

  const auto next = RecoveryJournal::Claim();
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->WorkingFiles().empty());
  auto names = FolderNames(u"\\Temp");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DONE.TXT", "KEPT.TXT", "WB.ADD"}));
  EXPECT_EQ(Read("\\Temp\\KEPT.TXT"), "the original");
  EXPECT_EQ(Attributes("\\Temp\\KEPT.TXT"), ce::FILE_ATTRIBUTE_READONLY) << "as it was";
  EXPECT_EQ(Attributes("\\Temp\\DONE.TXT"), ce::FILE_ATTRIBUTE_HIDDEN) << "as it was to be";
  EXPECT_EQ(Read("\\Temp\\WB.ADD"), "a user's file named like a working copy");
  EXPECT_TRUE(FolderNames(u"\\Windows").empty()) << "no journal is left once nothing is in it";

  // While a run owns the journal, another cannot claim it.
  std::thread other([] { EXPECT_FALSE(RecoveryJournal::Claim()); });
  other.join();
}
}  // namespace
}  // namespace kirp
