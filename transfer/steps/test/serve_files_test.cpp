// Serving the host's commands on the terminal's files: deletions and their
// guards, moves (with a user's WB.TMP beside the file), folders, and a
// file's information got and set.
#include "kirp/byte_order.h"
#include "kirp/dos_time.h"
#include "kirp/end_status.h"
#include "kirp/frame.h"
#include "transfer_fixture.h"

namespace kirp::test {
namespace {

// Has the host send commands about the terminal's own files, then checks both the status that
// comes back and what is left on the terminal. ServeOne wraps a single command and gives its end
// status, while OpenSession and EndSession hold one session open where later requests depend on
// earlier ones. Commands that the host's helpers would not form are sent raw through Command.
// Refused commands matter as much as accepted ones: the tests look for files that must still be
// there, unchanged and with their attributes.
class ServeFilesTest : public TransferFixture {};

TEST_F(ServeFilesTest, DeleteGuards) {
  struct Row {
    std::vector<std::string> names;
    bool read_only_too, tree;
    std::uint16_t status;
    // Paths that must be missing and paths that must exist after the command; an empty list checks
    // nothing.
    std::vector<std::string> gone, kept;
  };
  // Names are worked through in order, so a.txt is already gone when \windows after it is refused.
  // The Windows folder is refused with or without tree, in either case of letters and even as
  // \win. With tree, *.txt also empties Sub and removes it, while D stays because it still holds
  // other files. A name that matches nothing is no error, but an empty name or one that climbs
  // above the root is.
  const std::vector<Row> rows = {
      {{"\\windows"}, false, true, 0x0210, {}, {"\\Windows\\w.ini"}},
      {{"\\Windows\\"}, false, true, 0x0210, {}, {"\\Windows\\w.ini"}},
      {{"C:\\WINDOWS\\*.*"}, false, true, 0x0210, {}, {"\\Windows\\w.ini"}},
      {{"\\win"}, false, true, 0x0210, {}, {"\\Windows\\w.ini"}},
      {{"\\"}, false, true, 0x0114, {}, {"\\Temp\\D\\a.txt"}},
      {{"\\*.*"}, true, true, 0x0114, {}, {"\\Temp\\D\\a.txt"}},
      {{"C:\\*"}, false, true, 0x0114, {}, {"\\Temp\\D\\a.txt"}},
      {{"\\Temp\\D\\a.txt", "\\windows"}, false, true, 0x0210, {"\\Temp\\D\\a.txt"}, {"\\Windows\\w.ini"}},
      {{"\\Temp\\D\\*.txt"}, false, false, 0, {"\\Temp\\D\\a.txt"}, {"\\Temp\\D\\Sub\\s.txt", "\\Temp\\D\\k.bin"}},
      {{"\\Temp\\D\\*.txt"}, false, true, 0, {"\\Temp\\D\\a.txt", "\\Temp\\D\\Sub"}, {"\\Temp\\D\\k.bin", "\\Temp\\D"}},
      {{"\\Temp\\D\\ro.dat"}, false, false, 0x0400, {}, {"\\Temp\\D\\ro.dat"}},
      {{"\\Temp\\D\\ro.dat"}, true, false, 0, {"\\Temp\\D\\ro.dat"}, {}},
      {{"\\Temp\\Empty"}, false, false, 0, {"\\Temp\\Empty"}, {}},
      {{"\\Temp\\Empty\\"}, false, true, 0, {"\\Temp\\Empty"}, {}},
      {{"\\Temp\\D"}, false, false, 0x0114, {}, {"\\Temp\\D"}},
      {{"\\windows"}, false, false, 0x0210, {}, {"\\Windows"}},
      {{"\\Temp\\nothing.txt", "\\Temp\\D\\k.bin"}, false, false, 0, {"\\Temp\\D\\k.bin"}, {}},
      {{"\\Temp\\D\\a.txt", ""}, false, false, 0x0107, {}, {}},
      {{"\\Temp\\..\\..\\x.txt"}, false, false, 0x0107, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names.front());
    // Puts back what the row before deleted; D comes before D\Sub because the parent must exist
    // first.
    for (const char* folder : {"\\Temp\\D", "\\Temp\\D\\Sub", "\\Temp\\Empty"}) {
      if (!Exists(folder)) Folder(folder);
    }
    File("\\Windows\\w.ini", "w");
    File("\\Temp\\D\\a.txt", "a");
    File("\\Temp\\D\\k.bin", "k");
    File("\\Temp\\D\\Sub\\s.txt", "s");
    // Most rows leave ro.dat in place, and it is read-only, so it is written again only after a
    // row has deleted it.
    if (!Exists("\\Temp\\D\\ro.dat")) File("\\Temp\\D\\ro.dat", "r", ce::FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(ServeOne([&] { return host_.Delete(row.names, row.read_only_too, row.tree); }), row.status);
    for (const auto& path : row.gone) EXPECT_FALSE(Exists(path)) << path;
    for (const auto& path : row.kept) EXPECT_TRUE(Exists(path)) << path;
  }
  // The data is a two-byte count, low byte first, and then names that each end in a zero byte.
  // Here a name follows although the count says there is none.
  EXPECT_EQ(ServeOne([&] { return host_.Command(kKindDelete, 0, {0, 0, 'a', 0}); }), 0x0107) << "a count of 0";
  // The options read-only and tree give the sub-codes 0 to 3, so 4 is the first one out of range.
  EXPECT_EQ(ServeOne([&] { return host_.Command(kKindDelete, 4, {1, 0, 'a', 0}); }), 0x0107) << "sub-code 4";
}

TEST_F(ServeFilesTest, AMoveLeavesAUsersWbTmpAloneAndDeletesOnlyItsOwnWorkCopy) {
  File("\\Temp\\WB.TMP", "the user's own file");
  File("\\Temp\\a.txt", "moving");
  // The drive may be given or left out in a move: C:\Temp\a.txt is the file made above as
  // \Temp\a.txt.
  EXPECT_EQ(ServeOne([&] { return host_.Move("C:\\Temp\\a.txt", "C:\\Temp\\b.txt"); }), 0);
  EXPECT_EQ(Content("\\Temp\\b.txt"), "moving");
  EXPECT_FALSE(Exists("\\Temp\\a.txt"));
  EXPECT_EQ(Content("\\Temp\\WB.TMP"), "the user's own file");
  // The whole listing is compared, so a work copy left behind under any name would fail here.
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"b.txt", "WB.TMP"}));
}

TEST_F(ServeFilesTest, AMoveIntoAFolderNameMakesTheFolderAndKeepsTheFilesName) {
  File("\\Temp\\a.txt", "moving");
  // The final backslash marks the target as a folder. Both missing levels are made, and the file
  // arrives there as a.txt.
  EXPECT_EQ(ServeOne([&] { return host_.Move("\\Temp\\a.txt", "\\Temp\\New\\Deeper\\"); }), 0);
  EXPECT_EQ(Content("\\Temp\\New\\Deeper\\a.txt"), "moving");
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"New"}));
}

TEST_F(ServeFilesTest, AMoveThatCannotBeDoneLeavesBothFilesAsTheyWere) {
  File("\\Temp\\a.txt", "moving");
  Folder("\\Temp\\Dir");
  File("\\Temp\\Dir\\a.txt", "read-only there", ce::FILE_ATTRIBUTE_READONLY);
  // The target inside Dir is read-only, which stops the move; the source must survive as well as
  // the file that was in its way.
  EXPECT_EQ(ServeOne([&] { return host_.Move("\\Temp\\a.txt", "\\Temp\\Dir\\"); }), 0x0400);
  EXPECT_EQ(Content("\\Temp\\a.txt"), "moving");
  EXPECT_EQ(Content("\\Temp\\Dir\\a.txt"), "read-only there");
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"a.txt", "Dir"})) << "no work copy is left";

  EXPECT_EQ(ServeOne([&] { return host_.Move("\\Temp\\none.txt", "\\Temp\\b.txt"); }), 0x0202);
  EXPECT_EQ(ServeOne([&] { return host_.Move("\\Temp\\Dir", "\\Temp\\b.txt"); }), 0x0202) << "a folder does not move";
  // Only one name is sent where a move needs an old and a new one.
  EXPECT_EQ(ServeOne([&] { return host_.Command(kKindMove, 0, vanto::TextBytes("\\Temp\\a.txt")); }), 0x0107);
  // The first .. leads from \Temp to the root and the second would go above it.
  EXPECT_EQ(ServeOne([&] { return host_.Move("\\Temp\\a.txt", "\\Temp\\..\\..\\b.txt"); }), 0x0107);
  EXPECT_EQ(Content("\\Temp\\a.txt"), "moving");
}

TEST_F(ServeFilesTest, MakeDirectoryMakesEveryLevelOfANameWithItsDrive) {
  EXPECT_EQ(ServeOne([&] { return host_.MakeDirectory("C:\\New\\Sub\\"); }), 0);
  EXPECT_TRUE(Exists("\\New\\Sub"));
  // Below another folder the final backslash may be left out, but C:\Top, directly under the root
  // and without one, is refused further down.
  EXPECT_EQ(ServeOne([&] { return host_.MakeDirectory("C:\\New\\Leaf"); }), 0);
  EXPECT_TRUE(Exists("\\New\\Leaf"));
  EXPECT_EQ(ServeOne([&] { return host_.MakeDirectory("C:\\New\\Sub\\"); }), 0) << "a folder that is there";
  // Unlike a move or a change of file information, making a folder needs the drive in the name.
  EXPECT_EQ(ServeOne([&] { return host_.MakeDirectory("\\NoDrive\\"); }), 0x0107);
  EXPECT_EQ(ServeOne([&] { return host_.MakeDirectory("C:\\Top"); }), 0x0107);
  EXPECT_EQ(ServeOne([&] { return host_.MakeDirectory("C:\\Storage Card2\\x\\"); }), 0x0107) << "no card";
  EXPECT_EQ(ServeOne([&] { return host_.MakeDirectory("C:\\New\\..\\..\\x\\"); }), 0x0107);
  EXPECT_EQ(ServeOne([&] {
              // Sent raw so that the attributes can be 0x20, archive alone, without the directory
              // bit that the request must carry.
              return host_.Command(kKindMakeDirectory, 0, vanto::InfoBytes({0, {6, 8, 2005, 0, 0, 0}, 0x20, "C:\\F\\"}));
            }),
            0x0107)
      << "no folder bit";
  EXPECT_FALSE(Exists("\\NoDrive"));
  EXPECT_FALSE(Exists("\\Top"));
}

TEST_F(ServeFilesTest, FileInformationOfMatchesOneAfterAnother) {
  Folder("\\Temp\\D");
  File("\\Temp\\D\\a.txt", "12345", ce::FILE_ATTRIBUTE_ARCHIVE);
  File("\\Temp\\D\\b.txt", "12");
  // All the requests share one session because the search lives in TransferRun: a next request
  // goes on from the match before it, and the end of the run closes the search.
  OpenSession();
  const vanto::Reply first = host_.FileInfoGet("C:\\Temp\\D\\*.txt");
  ASSERT_TRUE(first.Answered()) << host_.Error();
  EXPECT_EQ(first.answer->sub, 'f');
  const auto a = UnpackFileInfo(first.answer->data);
  ASSERT_TRUE(a);
  // The answer gives the name without the drive that the request had.
  EXPECT_EQ(a->name, "\\Temp\\D\\a.txt");
  EXPECT_EQ(a->size, 5u);
  EXPECT_EQ(a->attributes, 0x20);
  // The data is cut to the name's length plus its closing zero byte; it is not padded to a fixed
  // size.
  EXPECT_EQ(first.answer->data.size(), kFileInfoHeadSize + a->name.size() + 1);
  const vanto::Reply next = host_.FileInfoGet("C:\\Temp\\D\\*.txt", false);
  ASSERT_TRUE(next.Answered());
  EXPECT_EQ(next.answer->sub, 'n');
  EXPECT_EQ(UnpackFileInfo(next.answer->data)->name, "\\Temp\\D\\b.txt");
  const vanto::Reply none = host_.FileInfoGet("C:\\Temp\\D\\*.txt", false);
  ASSERT_TRUE(none.Answered());
  EXPECT_EQ(none.answer->data, Bytes(25, 0)) << "no more matches: 25 zero bytes";
  const vanto::Reply missing = host_.FileInfoGet("\\Temp\\none.txt");
  ASSERT_TRUE(missing.Answered());
  EXPECT_EQ(missing.answer->data, Bytes(25, 0));
  // Finding no match is an ordinary answer, so neither of the empty replies spoils the end status.
  EXPECT_EQ(EndSession().exit_code, 0);
  // Read once the run is over: the terminal shows "100" after its answer has gone.
  EXPECT_EQ(dialog_.Field(kFieldFunction), "(Get FileInfo.:VANTO <-- HOST)");
  EXPECT_EQ(dialog_.Field(kFieldPercent), "100");
}

TEST_F(ServeFilesTest, SettingAFilesInformationChecksDateAndTimeAndRestoresReadOnlyOnFailure) {
  auto written = [](const std::string& path) {
    FileInfoRecord record;
    EXPECT_EQ(FindFileDate(0, path, &record), 0);
    return record;
  };
  File("\\Temp\\f.txt", "f", ce::FILE_ATTRIBUTE_READONLY);
  // The time reads 29 February 2004, 10:20:30, a valid leap day. The file is read-only beforehand
  // and must still accept the new time, then end with the requested 0x21.
  EXPECT_EQ(ServeOne([&] { return host_.FileInfoSet({0, {29, 2, 2004, 30, 20, 10}, 0x21, "C:\\Temp\\f.txt"}); }), 0);
  EXPECT_EQ(PackTime(written("\\Temp\\f.txt").time), PackTime({29, 2, 2004, 30, 20, 10}));
  EXPECT_EQ(TestFileAttributes("\\Temp\\f.txt"), 0x21u);

  // Day 0xFF keeps the date; second 0xFF keeps the time.
  EXPECT_EQ(ServeOne([&] { return host_.FileInfoSet({0, {0xFF, 0, 0, 44, 33, 22}, 0, "\\Temp\\f.txt"}); }), 0);
  EXPECT_EQ(PackTime(written("\\Temp\\f.txt").time), PackTime({29, 2, 2004, 44, 33, 22}));
  EXPECT_EQ(TestFileAttributes("\\Temp\\f.txt"), ce::FILE_ATTRIBUTE_NORMAL) << "attributes 0 are the normal ones";
  // Leaves the file read-only and dated 3 April 2006, 22:33:44, the state that each failing row
  // below must leave as it is.
  EXPECT_EQ(ServeOne([&] { return host_.FileInfoSet({0, {3, 4, 2006, 0xFF, 0, 0}, 0x01, "\\Temp\\f.txt"}); }), 0);
  EXPECT_EQ(PackTime(written("\\Temp\\f.txt").time), PackTime({3, 4, 2006, 44, 33, 22}));

  struct Row {
    TimeRecord time;
    std::uint16_t status;
  };
  // A bad date field (month 13, day 0, year 1979) gives 0x0117 and a bad time field (hour 24,
  // second 60) 0x0118. Day 32 with minute 60 breaks both and gives 0x0116. For 31 February each
  // field is within its range, but there is no such day, and the status is 0x0106.
  for (const Row& row : std::vector<Row>{{{1, 13, 2005, 0, 0, 0}, 0x0117},
                                         {{0, 1, 2005, 0, 0, 0}, 0x0117},
                                         {{1, 1, 1979, 0, 0, 0}, 0x0117},
                                         {{1, 1, 2005, 0, 0, 24}, 0x0118},
                                         {{1, 1, 2005, 60, 0, 0}, 0x0118},
                                         {{32, 1, 2005, 0, 60, 0}, 0x0116},
                                         {{31, 2, 2005, 0, 0, 0}, 0x0106}}) {
    EXPECT_EQ(ServeOne([&] { return host_.FileInfoSet({0, row.time, 0x20, "\\Temp\\f.txt"}); }), row.status)
        << int(row.time.day) << "." << int(row.time.month);
    // The request asked for 0x20, so 0x01 shows that its attributes were not applied and that the
    // read-only bit is in place after the failure.
    EXPECT_EQ(TestFileAttributes("\\Temp\\f.txt"), 0x01u) << "still read-only";
    EXPECT_EQ(PackTime(written("\\Temp\\f.txt").time), PackTime({3, 4, 2006, 44, 33, 22})) << "unchanged";
  }
  EXPECT_EQ(ServeOne([&] { return host_.FileInfoSet({0, {1, 1, 2005, 0, 0, 0}, 0x20, "\\Temp\\none.txt"}); }), 0x0202);
  // The name has 261 characters with its backslash, and the length of the data is refused with a
  // status of its own, not as a missing file.
  EXPECT_EQ(ServeOne([&] { return host_.FileInfoSet({0, {1, 1, 2005, 0, 0, 0}, 0x20, "\\" + std::string(260, 'n')}); }),
            0x0110)
      << "more than 267 data bytes";
}

}  // namespace
}  // namespace kirp::test
