// Replacing and reading the settings file on a terminal's file tree.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"
#include "kx/settings_file_io.h"

namespace kx::settings {
namespace {

// Runs the settings file functions against a temporary terminal and checks the outcome from the
// host's side. The tests cover replacing, making a missing folder, leaving the old file alone on
// failure, and refusing unreadable or oversized input. Files are written through terminal paths
// and inspected through the host's file tree, so a result does not rest on ReadSettingsFile alone.
class SettingsFileIo : public ::testing::Test {
 protected:
  ce::test::TempTerminal term;

  std::string HostText(const char* name) {
    std::ifstream in(term.Files() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool HostExists(const char* name) { return std::filesystem::exists(term.Files() / name); }
};

// A global, because MakeFolders is a plain function pointer and cannot carry a test's own state.
int made_folders_for = 0;
int MakeOuterFolder(std::u16string_view path) {
  ++made_folders_for;
  // Makes this one folder whatever path is passed, which lets the test below use it for a path
  // that stays missing.
  ce::CreateDirectory(u"\\ORVIK");
  return 0;
}

TEST_F(SettingsFileIo, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  ASSERT_EQ(0, ReplaceSettingsFile(u"\\KXSet.ini", "[A]\r\nx=1\r\n\r\n", nullptr));
  EXPECT_EQ("[A]\r\nx=1\r\n\r\n", HostText("KXSet.ini"));
  // Shorter than the first text, so any leftover tail of the old file would show.
  ASSERT_EQ(0, ReplaceSettingsFile(u"\\KXSet.ini", "short", nullptr));
  EXPECT_EQ("short", HostText("KXSet.ini"));
  EXPECT_FALSE(HostExists("KXSet.ini.tmp"));
  std::string back;
  // The name differs in case on purpose: it has to reach the same file.
  ASSERT_EQ(0, ReadSettingsFile(u"\\kxset.INI", back));
  EXPECT_EQ("short", back);
}

TEST_F(SettingsFileIo, MissingFolderIsMadeOnce) {
  made_folders_for = 0;
  ASSERT_EQ(0, ReplaceSettingsFile(u"\\ORVIK\\KXSet.ini", "text", MakeOuterFolder));
  EXPECT_EQ(1, made_folders_for);
  EXPECT_EQ("text", HostText("ORVIK/KXSet.ini"));
  // Without a way to make folders, or when they still cannot be made: 6.
  EXPECT_EQ(kResultFileError, ReplaceSettingsFile(u"\\None\\KXSet.ini", "text", nullptr));
  // The callback runs, but \None is still missing, so the second attempt to create the temporary
  // file fails too.
  EXPECT_EQ(kResultFileError, ReplaceSettingsFile(u"\\None\\Deeper\\KXSet.ini", "text", MakeOuterFolder));
}

TEST_F(SettingsFileIo, AFileThatCannotBeReplacedStaysAsItWas) {
  ASSERT_EQ(0, ReplaceSettingsFile(u"\\KXSet.ini", "old", nullptr));
  {
    // Held open by another user without sharing: the new text cannot take its place.
    ce::UniqueHandle held(ce::CreateFile(u"\\KXSet.ini", ce::GENERIC_READ, 0, ce::OPEN_EXISTING, 0));
    ASSERT_TRUE(held);
    // The temporary file can be written here; it is the copy over the held file that fails.
    EXPECT_EQ(kResultFileError, ReplaceSettingsFile(u"\\KXSet.ini", "new", nullptr));
  }
  EXPECT_EQ("old", HostText("KXSet.ini"));
  EXPECT_FALSE(HostExists("KXSet.ini.tmp"));
  // A read-only target is the second way to make the replacement fail.
  ASSERT_TRUE(ce::SetFileAttributes(u"\\KXSet.ini", ce::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(kResultFileError, ReplaceSettingsFile(u"\\KXSet.ini", "new", nullptr));
  EXPECT_EQ("old", HostText("KXSet.ini"));
}

TEST_F(SettingsFileIo, ReadingRefusesMissingAndOversizedFiles) {
  // Filled beforehand to show that the buffer is emptied even when the file cannot be opened.
  std::string bytes = "stale";
  EXPECT_EQ(kResultFileError, ReadSettingsFile(u"\\Missing.ini", bytes));
  EXPECT_TRUE(bytes.empty());
  {
    std::ofstream big(term.Files() / "Big.ini", std::ios::binary);
    // One byte over the limit, 1048577 in all, so the refusal comes after data has been gathered,
    // and that data must be dropped.
    big << std::string(kMaxSettingsFileBytes + 1, ';');
  }
  EXPECT_EQ(kResultFileError, ReadSettingsFile(u"\\Big.ini", bytes));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace kx::settings
