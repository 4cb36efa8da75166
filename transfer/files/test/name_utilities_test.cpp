// The shared name utilities: text conversion, comparison without regard to
// case, drive parts and drive folders.
#include <gtest/gtest.h>

#include "ce/text.h"
#include "kirp/drive_folder.h"
#include "kirp/drive_part.h"
#include "kirp/name_compare.h"
#include "kirp/scratch_terminal.h"
#include "kirp/text_convert.h"

namespace kirp {
namespace {

// With kFailOnInvalid a broken character gives no text at all; with 0 the conversion goes on and
// the good part before it survives.
TEST(TextConvertTest, StrictAndReplacing) {
  EXPECT_EQ(ToWide(kFailOnInvalid, "\\FlashDisk\\\x95\x5C.TXT"), std::u16string(u"\\FlashDisk\\表.TXT"));
  EXPECT_FALSE(ToWide(kFailOnInvalid, "A\x81"));  // a lead byte without its trail byte
  EXPECT_EQ(ToWide(0, "A\x81")->substr(0, 1), u"A");
  EXPECT_EQ(ToNarrow(u"\\ﾒﾓﾘ ｶｰﾄﾞ"), std::string(kStorageCardFolder));
  EXPECT_FALSE(ToNarrow(u"\\A\U0001F600.TXT")) << "no '?' in place of a character";
}

// The limit is in bytes. A limit of 3 falls between 83 and 61, so the result steps back to the two
// bytes of "AB"; 4 takes the whole character.
TEST(TextConvertTest, WholeCharactersNeverCutsADoubleByteCharacter) {
  const std::string text = "AB\x83\x61\x83\x41";  // AB ヂ ア
  EXPECT_EQ(WholeCharacters(text, 3), "AB");
  EXPECT_EQ(WholeCharacters(text, 4), "AB\x83\x61");
  EXPECT_EQ(WholeCharacters(text, 25), text);
  EXPECT_EQ(WholeCharacters("\x83", 1), "") << "a lone lead byte at the end is no character";
}

// The trail bytes 61 and 41 are also the codes of 'a' and 'A'. Folding byte by byte would make ヂ
// and ア equal, and so mix up two different files.
TEST(NameCompareTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("readme.txt\x83\x61z"), "README.TXT\x83\x61Z");
  EXPECT_EQ(EqualNoCase("\\Windows\\Kirp_Mrl.exe", "\\WINDOWS\\KIRP_MRL.EXE"), 0);
  EXPECT_NE(EqualNoCase("\x83\x61", "\x83\x41"), 0) << "ヂ is not ア";
  EXPECT_NE(EqualNoCase("\\A\\\x83\x61.TXT", "\\a\\\x83\x41.txt"), 0);
  EXPECT_EQ(EqualNoCase("\\a\\\x83\x61.txt", "\\A\\\x83\x61.TXT"), 0);
  EXPECT_NE(EqualNoCase("ABC", "ABCD"), 0);
  // The count of 9 covers "\windows\" exactly, so the wildcard behind it is not compared.
  EXPECT_EQ(CompareNoCase("\\windows\\*.*", "\\WINDOWS\\", 9), 0);
  // The shorter text ends within the count and sorts first.
  EXPECT_LT(CompareNoCase("\\windows", "\\windows\\", 10), 0);
  EXPECT_EQ(CompareNoCase("abc", "ABD", 2), 0);
  EXPECT_GT(CompareNoCase("abd", "ABC", 3), 0);
}

// Dropping a drive also adds a missing leading backslash, while adding one to a bare name gives
// "C:NAME.TXT" without any. Another drive letter is replaced by C.
TEST(DrivePartTest, DropAndAdd) {
  struct Case {
    const char* path;
    const char* dropped;
    const char* added;
  };
  const Case cases[] = {
      {"C:\\FlashDisk\\A.TXT", "\\FlashDisk\\A.TXT", "C:\\FlashDisk\\A.TXT"},
      {"\\FlashDisk\\A.TXT", "\\FlashDisk\\A.TXT", "C:\\FlashDisk\\A.TXT"},
      {"D:Folder\\B.JPEG", "\\Folder\\B.JPEG", "C:\\Folder\\B.JPEG"},
      {"C:\\", "\\", "C:\\"},
      {"NAME.TXT", "NAME.TXT", "C:NAME.TXT"},
      {"\\\x95\x5C\\\x83\x5C.TXT", "\\\x95\x5C\\\x83\x5C.TXT", "C:\\\x95\x5C\\\x83\x5C.TXT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DropDrive(c.path, 512), c.dropped) << c.path;
    EXPECT_EQ(AddDriveC(c.path, 512), c.added) << c.path;
  }
  // What does not fit stays as it is.
  EXPECT_EQ(DropDrive("C:\\AB\\C.TXT", 10), "\\AB\\C.TXT");
  // The limit counts a terminator: nine characters need 10, and the eleven with a drive need 12.
  EXPECT_EQ(DropDrive("C:\\AB\\C.TXT", 9), "C:\\AB\\C.TXT");
  EXPECT_EQ(AddDriveC("\\AB\\C.TXT", 12), "C:\\AB\\C.TXT");
  EXPECT_EQ(AddDriveC("\\AB\\C.TXT", 11), "\\AB\\C.TXT");
  // Even with 2048 allowed, the 601 characters left after the drive are too many, so a smaller
  // limit applies as well.
  const std::string long_path = "C:\\" + std::string(600, 'A');
  EXPECT_EQ(DropDrive(long_path, 2048), long_path);
}

// The two lookups stand in for a user's drive settings; nullopt means that the letter has none and
// the default decides.
class DriveFolderTest : public ::testing::Test {
 protected:
  static std::optional<std::string> NoSettings(int) { return std::nullopt; }
  static std::optional<std::string> Settings(int letter) {
    if (letter == 'G') return "\\FlashDisk";
    if (letter == 'H') return "\\Missing";
    return std::nullopt;
  }
  ScratchTerminal terminal_;
};

// Sizes are kept in 32 bits and wrap around: 2^32 + 101 free bytes come out as 101.
TEST_F(DriveFolderTest, DefaultsSettingsAndSpace) {
  terminal_.SetConf("space.\\.total", "5000000000");
  terminal_.SetConf("space.\\.free", "4294967397");  // 2^32 + 101
  auto c = DriveToFolder("c:\\", &NoSettings);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->folder, "\\Windows");
  EXPECT_EQ(c->total_bytes, static_cast<std::uint32_t>(5000000000ull));
  EXPECT_EQ(c->free_bytes, 101u);

  EXPECT_EQ(DriveToFolder("Z:", &NoSettings)->folder, "\\");
  EXPECT_EQ(DriveToFolder("F", &NoSettings)->folder, "\\FlashDisk");
  // G has a setting whose folder exists; H has one whose folder does not, and gives no result.
  EXPECT_EQ(DriveToFolder("G:\\", &Settings)->folder, "\\FlashDisk");
  EXPECT_FALSE(DriveToFolder("H:\\", &Settings)) << "a folder that is not there";
  EXPECT_FALSE(DriveToFolder("", &NoSettings));

  // The storage card: only while one is in.
  EXPECT_FALSE(DriveToFolder("D:\\", &NoSettings));
  // From here on the order matters: D fails without the card, works once it is mounted, and fails
  // again when its space cannot be read. E stays without a folder although a card is in.
  terminal_.AddMount(u"ﾒﾓﾘ ｶｰﾄﾞ");
  auto d = DriveToFolder("D:\\", &NoSettings);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->folder, kStorageCardFolder);
  EXPECT_FALSE(DriveToFolder("E:\\", &NoSettings));
  terminal_.SetConf("space.\\ﾒﾓﾘ ｶｰﾄﾞ.fail", "1");
  EXPECT_FALSE(DriveToFolder("D:\\", &NoSettings));
}

}  // namespace
}  // namespace kirp
