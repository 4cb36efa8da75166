// Where the programs find the settings file: the first flash-disk mount of
// the root, also under a longer name, never under a name too long to keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"
#include "readerapps/reader_program_settings.h"

namespace readerapps {
namespace {

// Gives the path as narrow text, or "none" when the search fails. Copying character by character
// is enough because the tests' names are plain ASCII.
std::string Found() {
  std::u16string path;
  if (!FindSettingsPath(&path)) return "none";
  return std::string(path.begin(), path.end());
}

// The length limit is tested on both sides: "FlashDisk" has 9 characters, so 22 more make 31,
// which is kept, and 23 more make 32, which is passed over. A name that is too long does not end
// the search, as the case with FlashDiskB shows.
TEST(SettingsPath, IsOnTheFirstFlashDiskMount) {
  struct Case {
    const char* what;
    std::vector<std::u16string> mounts;
    std::vector<std::string> folders;  // plain folders, no mount
    const char* found;
  } cases[] = {
      {"the flash disk", {u"FlashDisk"}, {}, "\\FlashDisk\\ORVIK\\KXSet.ini"},
      {"no mount at all", {}, {"FlashDisk"}, "none"},
      {"another card only", {u"Storage Card"}, {}, "none"},
      {"a longer name", {u"FlashDisk2"}, {}, "\\FlashDisk2\\ORVIK\\KXSet.ini"},
      {"a name in another case", {u"flashdisk"}, {}, "none"},
      {"31 characters", {u"FlashDisk" + std::u16string(22, u'x')}, {},
       "\\FlashDiskxxxxxxxxxxxxxxxxxxxxxx\\ORVIK\\KXSet.ini"},
      {"32 characters, passed over", {u"FlashDisk" + std::u16string(23, u'x')}, {}, "none"},
      {"a name too long, then one that fits", {u"FlashDiskA" + std::u16string(30, u'x'), u"FlashDiskB"}, {},
       "\\FlashDiskB\\ORVIK\\KXSet.ini"},
  };
  for (const auto& c : cases) {
    // A new terminal for each case, so that no mount of an earlier one is found.
    ce::test::TempTerminal term;
    for (const auto& m : c.mounts) term.AddMount(m);
    for (const auto& f : c.folders) std::filesystem::create_directories(term.Files() / f);
    EXPECT_EQ(c.found, Found()) << c.what;
  }
}

TEST(SettingsPath, AFileNamedLikeTheFlashDiskIsNoFolder) {
  ce::test::TempTerminal term;
  ce::UniqueHandle file(ce::CreateFile(u"\\FlashDiskFile", ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0));
  ASSERT_TRUE(file);
  file.reset();
  // The file now has the prefix and the temporary attribute, and lacks only the directory
  // attribute. IsFlashDisk must ask for both attributes together, or this entry could be taken for
  // the mount.
  ASSERT_TRUE(ce::SetFileAttributes(u"\\FlashDiskFile", ce::FILE_ATTRIBUTE_TEMPORARY));
  term.AddMount(u"FlashDiskZ");
  EXPECT_EQ("\\FlashDiskZ\\ORVIK\\KXSet.ini", Found());
}

}  // namespace
}  // namespace readerapps
