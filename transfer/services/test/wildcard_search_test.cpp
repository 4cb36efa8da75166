// The wildcard walk: the order of its matches across folders, the three
// modes, names without a folder, exact names, the depth it holds, names
// outside the terminal's tree, and folders with double-byte names.
#include "kirp/wildcard_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/last_error.h"
#include "kirp/file_access.h"
#include "kirp/scratch_terminal.h"
#include "kirp/test_files.h"

namespace kirp {
namespace {

// The ASSERT in these helpers ends the helper only; a test goes on after a failed set-up step,
// with the failure recorded.
void Folder(const std::string& path) { ASSERT_TRUE(ce::CreateDirectory(*ToPlatformPath(path))) << path; }
void File(const std::string& path, std::string_view content = "x") { ASSERT_TRUE(WriteTestFile(path, content)) << path; }
bool Exists(const std::string& path) { return TestFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES; }

// Holds the paths in the order they were found, since the tests compare that order too. The last
// result tells a walk that ran out of matches from one that failed.
struct Walk {
  std::vector<std::string> paths;
  int last = 0;  // the result that ended it
};

// Every match of `name` in `mode`; `each` runs on each match (a deletion, say).
template <class Each>
Walk WalkAll(WildcardSearch& search, std::string_view name, SearchMode mode, Each each) {
  Walk walk;
  search.StartSearch(name, mode);
  SearchMatch match;
  // The first call passes true to begin the walk and the later ones pass false to go on. Matches
  // are positive results; both kMatchNone and kMatchFailed end the loop.
  int result = search.NextMatch(true, &match);
  while (result > 0) {
    walk.paths.push_back(match.path);
    // Runs before the next match is asked for, so a file deleted here is gone when the walk leaves
    // its folder and looks whether it is empty.
    each(match);
    if (result == kMatchExact) break;
    result = search.NextMatch(false, &match);
  }
  walk.last = result;
  // The searched folder and the error can still be read from the search after this, and the tests
  // do so.
  search.CloseSearch();
  return walk;
}
Walk WalkAll(WildcardSearch& search, std::string_view name, SearchMode mode) {
  return WalkAll(search, name, mode, [](const SearchMatch&) {});
}

// The search is declared after the terminal and so is destroyed first, while the scratch tree it
// may still have open is there.
class WildcardSearchTest : public ::testing::Test {
 protected:
  ScratchTerminal terminal_;
  WildcardSearch search_;
};

TEST_F(WildcardSearchTest, MatchesComeDepthFirstSubFoldersBeforeTheFolderItself) {
  Folder("\\D");
  Folder("\\D\\A");
  Folder("\\D\\A\\B");
  Folder("\\D\\C");
  File("\\D\\d1.txt");
  File("\\D\\d2.txt");
  File("\\D\\other.bin");
  File("\\D\\A\\a.txt");
  File("\\D\\A\\B\\b.txt");
  File("\\D\\C\\c.txt");

  EXPECT_EQ(WalkAll(search_, "\\D\\*.txt", SearchMode::kFolder).paths,
            (std::vector<std::string>{"\\D\\d1.txt", "\\D\\d2.txt"}));
  // The walk goes down \D, A, B before it takes any file: b.txt comes first, then a.txt on the way
  // back up, then C's file, and the files of \D last.
  const Walk tree = WalkAll(search_, "\\D\\*.txt", SearchMode::kTree);
  EXPECT_EQ(tree.paths, (std::vector<std::string>{"\\D\\A\\B\\b.txt", "\\D\\A\\a.txt", "\\D\\C\\c.txt", "\\D\\d1.txt",
                                                  "\\D\\d2.txt"}));
  EXPECT_EQ(tree.last, kMatchNone);
  // The walk has been through sub-folders, but this still names the folder the search began in,
  // with its closing separator.
  EXPECT_EQ(search_.Folder(), "\\D\\");
  // Folders are walked, never matched.
  EXPECT_EQ(WalkAll(search_, "\\D\\*.*", SearchMode::kFolder).paths,
            (std::vector<std::string>{"\\D\\d1.txt", "\\D\\d2.txt", "\\D\\other.bin"}));
}

TEST_F(WildcardSearchTest, ANameWithoutAFolderIsLookedUpInTheWindowsFolder) {
  File("\\Windows\\w.ini");
  const Walk walk = WalkAll(search_, "w.ini", SearchMode::kFolder);
  // The folder was made as \Windows but comes back as \windows: the search puts its own spelling
  // of the folder in front of the name.
  EXPECT_EQ(walk.paths, (std::vector<std::string>{"\\windows\\w.ini"}));
}

TEST_F(WildcardSearchTest, AnExactNameIsOneMatchInThisFolderOnly) {
  Folder("\\D");
  Folder("\\D\\Sub");
  File("\\D\\one.txt");
  File("\\D\\Sub\\one.txt");
  // Asked for in capitals, the file is found without regard to case, and the path carries the name
  // as it stands on the disk.
  search_.StartSearch("\\D\\ONE.TXT", SearchMode::kFolder);
  SearchMatch match;
  // kMatchExact tells the caller that the search is over after this one match; WalkAll stops on it
  // without asking again.
  EXPECT_EQ(search_.NextMatch(true, &match), kMatchExact);
  EXPECT_EQ(match.path, "\\D\\one.txt");
  EXPECT_EQ(search_.NextMatch(false, &match), kMatchNone) << "nothing follows an exact match";

  // With sub-folders the same name is a match among others.
  const Walk tree = WalkAll(search_, "\\D\\one.txt", SearchMode::kTree);
  // Both files are found, so in kTree the first hit did not come back as kMatchExact, which would
  // have ended WalkAll after one path.
  EXPECT_EQ(tree.paths, (std::vector<std::string>{"\\D\\Sub\\one.txt", "\\D\\one.txt"}));
}

TEST_F(WildcardSearchTest, SixteenLevelsAreWalkedAndADeeperFolderFailsTheWalk) {
  std::string folder = "\\T";
  Folder(folder);
  std::vector<std::string> files;
  // Builds a chain of 17 folders with one file in each: \T holds f1.txt, \T\L2 holds f2.txt, and
  // so on down.
  for (int level = 1; level <= 17; ++level) {
    File(folder + "\\f" + std::to_string(level) + ".txt");
    // Put in at the front, the paths end up deepest first, which is the order in which the walk
    // gives them.
    files.insert(files.begin(), folder + "\\f" + std::to_string(level) + ".txt");
    if (level < 17) {
      folder += "\\L" + std::to_string(level + 1);
      Folder(folder);
    }
  }
  // From the second level down, the tree has 16 levels: every file is found.
  const Walk sixteen = WalkAll(search_, "\\T\\L2\\*.txt", SearchMode::kTree);
  EXPECT_EQ(sixteen.last, kMatchNone);
  // Leaves out the last entry, f1.txt in \T, because this search starts one folder lower. The
  // other 16 files must all come.
  EXPECT_EQ(sixteen.paths, std::vector<std::string>(files.begin(), files.end() - 1));

  // From the top, the seventeenth level cannot be entered: the walk fails
  // rather than leave its files out in silence.
  const Walk seventeen = WalkAll(search_, "\\T\\*.txt", SearchMode::kTree);
  EXPECT_EQ(seventeen.last, kMatchFailed);
  EXPECT_EQ(search_.Error(), ce::ERROR_FILENAME_EXCED_RANGE);
  // Sub-folders are entered before a folder's own files are given, so the depth limit is met first
  // and a caller has acted on no file by then.
  EXPECT_TRUE(seventeen.paths.empty()) << "it fails before it gives any match";
  // In this folder alone the depth does not matter.
  EXPECT_EQ(WalkAll(search_, "\\T\\*.txt", SearchMode::kFolder).paths, (std::vector<std::string>{"\\T\\f1.txt"}));
}

TEST_F(WildcardSearchTest, DeletingKeepsTheTopFolderAndRemovesEveryFolderItEmptied) {
  Folder("\\D");
  Folder("\\D\\A");
  Folder("\\D\\A\\B");
  Folder("\\D\\Keep");
  Folder("\\D\\Empty");
  File("\\D\\top.txt");
  File("\\D\\A\\a.txt");
  File("\\D\\A\\B\\b.txt");
  File("\\D\\Keep\\k.txt");
  File("\\D\\Keep\\k.bin");  // not matched: its folder stays

  // Deleting b.txt empties B, which is then removed; deleting a.txt empties A in turn. Empty never
  // held a match and is removed as well, while Keep stays for its k.bin.
  const Walk walk = WalkAll(search_, "\\D\\*.txt", SearchMode::kDelete,
                            [](const SearchMatch& m) { ASSERT_EQ(DeletePath(m.path), 0) << m.path; });
  EXPECT_EQ(walk.last, kMatchNone);
  EXPECT_EQ(walk.paths,
            (std::vector<std::string>{"\\D\\A\\B\\b.txt", "\\D\\A\\a.txt", "\\D\\Keep\\k.txt", "\\D\\top.txt"}));
  // The searched folder is spared even though its own file was deleted along with the others.
  EXPECT_TRUE(Exists("\\D")) << "the searched folder stays";
  EXPECT_FALSE(Exists("\\D\\A"));
  EXPECT_FALSE(Exists("\\D\\Empty"));
  EXPECT_TRUE(Exists("\\D\\Keep\\k.bin"));
  EXPECT_EQ(FolderNames(u"\\D"), (std::vector<std::string>{"Keep"}));
}

TEST_F(WildcardSearchTest, AnExactNameInDeletionGoesThroughEverySubFolder) {
  Folder("\\D");
  Folder("\\D\\Sub");
  File("\\D\\x.txt");
  File("\\D\\Sub\\x.txt");
  const Walk walk = WalkAll(search_, "\\D\\x.txt", SearchMode::kDelete,
                            [](const SearchMatch& m) { ASSERT_EQ(DeletePath(m.path), 0); });
  // An exact name in kDelete acts like a pattern: the match in Sub comes first and the walk goes
  // on to \D. Sub is empty after that and is removed.
  EXPECT_EQ(walk.paths, (std::vector<std::string>{"\\D\\Sub\\x.txt", "\\D\\x.txt"}));
  EXPECT_FALSE(Exists("\\D\\Sub"));
}

TEST_F(WildcardSearchTest, NamesOutsideTheTreeFailAndMissingOnesMatchNothing) {
  struct Row {
    std::string name;
    int result;
    ce::DWORD error;
  };
  // A name that leads out of the tree or to a device fails with an error, while a missing folder,
  // a missing file and an empty name just match nothing. Even \Temp\.., which climbs no higher
  // than the root, is refused.
  const std::vector<Row> rows = {
      {"\\..\\x.txt", kMatchFailed, ce::ERROR_INVALID_NAME},
      {"\\Temp\\..\\..\\*.*", kMatchFailed, ce::ERROR_INVALID_NAME},
      {"\\Temp\\..", kMatchFailed, ce::ERROR_INVALID_NAME},
      {"\\COM1:\\*.*", kMatchFailed, ce::ERROR_INVALID_NAME},
      {"\\No such\\*.*", kMatchNone, 0},
      {"\\Temp\\none.txt", kMatchNone, 0},
      {"", kMatchNone, 0},
  };
  for (const Row& row : rows) {
    search_.StartSearch(row.name, SearchMode::kTree);
    SearchMatch match;
    EXPECT_EQ(search_.NextMatch(true, &match), row.result) << row.name;
    // The error is compared for failures only; the 0 in the other rows is a filler that no check
    // reads.
    if (row.result == kMatchFailed) {
      EXPECT_EQ(search_.Error(), row.error) << row.name;
    }
  }
}

TEST_F(WildcardSearchTest, DoubleByteNamesWhoseSecondByteIsTheSeparatorAreWalked) {
  // 表 is 0x95 0x5C, ソ is 0x83 0x5C in the system code page.
  const std::string table = "\\\x95\x5C";
  // Every separator here is followed by a character that itself ends in 0x5C. A walk that looked
  // at single bytes would take that byte for a separator and search a folder that does not exist.
  const std::string so = table + "\\\x83\x5C";
  Folder(table);
  Folder(so);
  File(so + "\\\x83\x5C.txt");
  File(table + "\\a.txt");
  const Walk walk = WalkAll(search_, table + "\\*.*", SearchMode::kTree);
  EXPECT_EQ(walk.last, kMatchNone);
  // The file in the sub-folder comes first here too, so the usual order holds for double-byte
  // folders, and both paths come back with their bytes unchanged.
  EXPECT_EQ(walk.paths, (std::vector<std::string>{so + "\\\x83\x5C.txt", table + "\\a.txt"}));
}

}  // namespace
}  // namespace kirp
