/*
 * Checks how a path is split into drive, folder, base name and extension, and how the move-aside
 * name is formed from it. Both are table tests over plain strings, with no terminal or files. Many
 * rows hold Shift-JIS characters whose second byte equals a backslash, since a search byte by byte
 * would split the path inside a character.
 */
#include "kirp/split_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kirp {
namespace {

// Shift-JIS: "ファイル" (its last character ル is 83 8B), "表" (95 5C), "ソ" (83 5C).
const std::string kFile = "\x83\x74\x83\x40\x83\x43\x83\x8B";
// The second byte, 5C, is the code of the backslash.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

// An extension here is a dot with three characters, or a lone dot at the end; ".JPEG" and
// ".profile" stay in the base name. A folder without a leading backslash gets one, and a NUL ends
// the path.
TEST(SplitPath, Table) {
  struct Case {
    std::string path, drive, folder, base, extension;
  };
  const Case cases[] = {
      {"X:\\Folder\\Name.ext", "X:", "\\Folder\\", "Name", ".ext"},
      {"\\Folder\\", "", "\\Folder\\", "", ""},
      {"Name.txt", "", "", "Name", ".txt"},
      {"\\A\\B.JPEG", "", "\\A\\", "B.JPEG", ""},
      {"Folder\\Name", "", "\\Folder\\", "Name", ""},
      {"X:Name.txt", "X:", "", "Name", ".txt"},
      {"X:Folder\\N", "X:", "\\Folder\\", "N", ""},
      {"\\A.B\\C", "", "\\A.B\\", "C", ""},
      {"\\A\\B.", "", "\\A\\", "B", "."},
      {"\\A\\.profile", "", "\\A\\", ".profile", ""},
      {"\\A\\B.C.TXT", "", "\\A\\", "B.C", ".TXT"},
      {"\\" + kFile + "\\A.TXT", "", "\\" + kFile + "\\", "A", ".TXT"},
      {"\\" + kHyo, "", "\\", kHyo, ""},
      {"\\" + kHyo + "\\X.TXT", "", "\\" + kHyo + "\\", "X", ".TXT"},
      {"\\" + kSo + "\\B.TXT", "", "\\" + kSo + "\\", "B", ".TXT"},
      {"\\A\\" + kHyo + ".TXT", "", "\\A\\", kHyo, ".TXT"},
      {"\\A\\B\x83", "", "\\A\\", "B\x83", ""},  // a lead byte at the very end stands alone
      {kHyo + ":x", "", "", kHyo + ":x", ""},     // a double-byte character is no drive letter
      {"", "", "", "", ""},
      {std::string("\\A\\B.TXT\0\\C\\D", 14), "", "\\A\\", "B", ".TXT"},
  };
  for (const Case& c : cases) {
    const PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.base_name, c.base) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

// Each part is measured alone: a base name of 512 bytes comes back empty while its folder and
// extension survive, and 511 still fits.
TEST(SplitPath, PartsLongerThan511StayEmpty) {
  const std::string folder = "\\" + std::string(600, 'f') + "\\";
  PathParts p = SplitPath(folder + "N.TXT");
  EXPECT_EQ(p.folder, "");
  EXPECT_EQ(p.base_name, "N");
  p = SplitPath("\\A\\" + std::string(512, 'n') + ".TXT");
  EXPECT_EQ(p.folder, "\\A\\");
  EXPECT_EQ(p.base_name, "");
  EXPECT_EQ(p.extension, ".TXT");
  p = SplitPath("\\A\\" + std::string(511, 'n'));
  EXPECT_EQ(p.base_name.size(), 511u);
}

// Only an extension of exactly three characters is replaced; otherwise .#$% goes behind the whole
// name, so B.C becomes B.C.#$%. Characters count, not bytes: 表X is three bytes but two characters.
// A path without a file name gives an empty result.
TEST(MoveAsideName, Table) {
  struct Case {
    std::string path, aside;
  };
  const Case cases[] = {
      {"\\FlashDisk\\DATA.CSV", "\\FlashDisk\\DATA.#$%"},
      {"\\Windows\\X.dll", "\\Windows\\X.#$%"},
      {"\\Windows\\KIRP_MRL.EXE", "\\Windows\\KIRP_MRL.#$%"},
      {"\\A\\B", "\\A\\B.#$%"},
      {"\\A\\B.JPEG", "\\A\\B.JPEG.#$%"},
      {"\\A\\B.C", "\\A\\B.C.#$%"},
      {"\\A\\B.", "\\A\\B..#$%"},
      {"\\A.XYZ\\B", "\\A.XYZ\\B.#$%"},  // an extension of the folder is left alone
      {"\\A\\AB", "\\A\\AB.#$%"},        // never into the parent folder
      {"\\A\\" + kHyo + ".ABC", "\\A\\" + kHyo + ".#$%"},
      {"\\A\\B." + kHyo + "X", "\\A\\B." + kHyo + "X.#$%"},  // two characters, not three
      {"\\A\\B." + kHyo + "XY", "\\A\\B." + kHyo + "XY.#$%"},  // five bytes: no extension
      {"\\A\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveAsideName(c.path), c.aside) << c.path;
}

}  // namespace
}  // namespace kirp
