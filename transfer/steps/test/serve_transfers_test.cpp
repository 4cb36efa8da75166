// Serving the host's transfers: files and folders that come in with their
// dates and attributes, a Shift-JIS name both ways, read-only targets, file
// lists, appends; a transfer cut off half-way, frames spoiled on the link,
// stray bytes, writes in pieces, a stall.
#include "ce/testing/host_tcp.h"
#include "kirp/byte_order.h"
#include "kirp/end_status.h"
#include "kirp/frame.h"
#include "kirp/test_timer_flags.h"
#include "transfer_fixture.h"

namespace kirp::test {
namespace {

using vanto::HostFile;

// Files cross the link between the scripted host and the terminal's own store, and the tests then
// compare content, dates, attributes and folder listings. The usual order is to put files in
// place, open a session, transfer, end the session and look at the store afterwards, since ending
// it waits for the terminal's thread. Tests that spoil a frame or stop midway also check which
// EndIndication comes back and what is left on disk. Written looks up the stored date of a path;
// if that fails, it marks the test as failed and still returns a default record.
FileInfoRecord Written(const std::string& path) {
  FileInfoRecord record;
  EXPECT_EQ(FindFileDate(0, path, &record), 0) << path;
  return record;
}

class ServeTransfersTest : public TransferFixture {};

TEST_F(ServeTransfersTest, AFolderAndAFileComeInWithTheirDatesAndAttributes) {
  const Bytes content = vanto::Pattern(10000, 3);
  OpenSession();
  // The entry marked true is the folder, sent ahead of the file in it. The file's date is a leap
  // day at 23:59:58, and 0x23 combines read-only (0x01), hidden (0x02) and archive (0x20).
  ASSERT_TRUE(host_.SendFiles({HostFile{"C:\\Temp\\In", {}, {1, 2, 2003, 4, 5, 6}, 0, true},
                               HostFile{"C:\\Temp\\In\\f.bin", content, {29, 2, 2004, 58, 59, 23}, 0x23}}))
      << host_.Error();
  EXPECT_EQ(EndSession().exit_code, 0);
  EXPECT_EQ(Content("\\Temp\\In\\f.bin"), AsText(content));
  EXPECT_EQ(PackTime(Written("\\Temp\\In\\f.bin").time), PackTime({29, 2, 2004, 58, 59, 23}));
  EXPECT_EQ(TestFileAttributes("\\Temp\\In\\f.bin"), 0x23u);
  EXPECT_EQ(dialog_.Field(kFieldFunction), "( Receive : VANTO <----- HOST )");
  // The log shows the path without the drive that the host sent in front of it.
  EXPECT_EQ(log_.Line(8), "RCV File Name: \\Temp\\In\\f.bin");
}

TEST_F(ServeTransfersTest, AShiftJisNameCrossesTheLinkBothWays) {
  // 表 (0x95 0x5C) and ソ (0x83 0x5C) end with the separator's byte.
  const std::string name = "\\Temp\\\x95\x5C\\\x83\x5C\x83\x8B.txt";
  OpenSession();
  ASSERT_TRUE(host_.SendFiles({HostFile{name, AsBytes("sjis")}})) << host_.Error();
  // In this mask the 0x5C that ends 表 stands right before a real separator. Splitting the name
  // byte by byte would cut the character in two and look in the wrong folder.
  const auto back = host_.RequestFiles("\\Temp\\\x95\x5C\\*.*", false);
  ASSERT_TRUE(back) << host_.Error();
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ(back->front().name, "C:" + name);
  EXPECT_EQ(AsText(back->front().content), "sjis");
  EXPECT_EQ(EndSession().exit_code, 0);
  // The store's names are compared as Unicode text, which shows that the bytes were converted and
  // not just echoed back by the request above.
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"表"}));
  EXPECT_EQ(FolderNames(u"\\Temp\\表"), (std::vector<std::string>{"ソル.txt"}));
}

TEST_F(ServeTransfersTest, AReadOnlyTargetIsReplacedOnlyWithTheOverwriteFlag) {
  File("\\Temp\\ro.txt", "original", ce::FILE_ATTRIBUTE_READONLY);
  OpenSession();
  std::optional<std::uint16_t> end;
  // With flag 0 the read-only file stops the transfer, and the terminal's status lands in end.
  EXPECT_FALSE(host_.SendFiles({HostFile{"\\Temp\\ro.txt", AsBytes("new")}}, 0, {}, &end));
  EXPECT_EQ(end, 0x0400);
  Refused();
  run_ = {};
  EXPECT_EQ(Content("\\Temp\\ro.txt"), "original");

  OpenSession();
  // The same file and content as before; the flag 1 is the one difference that lets it through.
  ASSERT_TRUE(host_.SendFiles({HostFile{"\\Temp\\ro.txt", AsBytes("new")}}, 1)) << host_.Error();
  EndSession();
  EXPECT_EQ(Content("\\Temp\\ro.txt"), "new");
}

TEST_F(ServeTransfersTest, AFileListSendsEachMatchUnderItsPathWithTheDrive) {
  Folder("\\Temp\\D");
  Folder("\\Temp\\D\\Sub");
  File("\\Temp\\D\\a.txt", "a");
  File("\\Temp\\D\\Sub\\b.txt", "bb");
  OpenSession();
  auto tree = host_.RequestFiles("\\Temp\\D\\*.txt", true);
  ASSERT_TRUE(tree) << host_.Error();
  ASSERT_EQ(tree->size(), 2u);
  // The tree's order is fixed: files of a subfolder come before those of the folder itself, so
  // Sub\b.txt precedes a.txt.
  EXPECT_EQ((*tree)[0].name, "C:\\Temp\\D\\Sub\\b.txt");
  EXPECT_EQ((*tree)[1].name, "C:\\Temp\\D\\a.txt");
  // Two names joined by "::", one with the drive and one without. The search does not go into
  // subfolders here, so b.txt comes from its own name alone and the count stays at two.
  auto folder = host_.RequestFiles("C:\\Temp\\D\\*.txt::\\Temp\\D\\Sub\\b.txt", false);
  ASSERT_TRUE(folder) << host_.Error();
  ASSERT_EQ(folder->size(), 2u);
  EXPECT_EQ(AsText((*folder)[1].content), "bb");
  EndSession();

  // A mask without a match and a list whose second name is missing both give 0x0202. A path with
  // ".." gives 0x0106.
  for (const auto& [names, status] : std::vector<std::pair<std::string, std::uint16_t>>{
           {"\\Temp\\D\\*.zip", 0x0202}, {"\\Temp\\D\\a.txt::\\Temp\\D\\none", 0x0202}, {"\\Temp\\..\\x", 0x0106}}) {
    OpenSession();
    // The request is sent as a bare frame, so that the test itself reads what follows up to the
    // EndIndication.
    ASSERT_TRUE(host_.Send(1, kKindReceiveList, 'r', vanto::TextBytes(names, 2)));
    auto frame = host_.Read();
    // A name without a match after others that matched: their files come first.
    while (frame && frame->kind != kKindEndIndication) {
      // Frames with lead 1 are requests and get their answer, so that the terminal can go on to
      // its EndIndication; others are just read past. If the link fails, Read yields nothing, the
      // loop stops and the assertion below reports it.
      if (frame->lead == 1) host_.Answer(frame->kind, frame->sub == 'd' ? 'd' : frame->sub);
      frame = host_.Read();
    }
    ASSERT_TRUE(frame) << host_.Error();
    EXPECT_EQ(GetU16(frame->data.data()), status) << names;
    Refused();
    run_ = {};
  }
}

TEST_F(ServeTransfersTest, TheHostAppendsToAFileHereOrMakesIt) {
  File("\\Temp\\log.txt", "abc");
  OpenSession();
  EXPECT_TRUE(host_.Append("\\Temp\\log.txt", AsBytes("defg")).Answered()) << host_.Error();
  // This file does not exist yet, so the append has to make it. The pattern depends on its count
  // and seed alone, which lets the check below build the same 7000 bytes again.
  EXPECT_TRUE(host_.Append("\\Temp\\new.txt", vanto::Pattern(7000)).Answered()) << host_.Error();
  EXPECT_EQ(EndSession().exit_code, 0);
  EXPECT_EQ(Content("\\Temp\\log.txt"), "abcdefg");
  EXPECT_EQ(Content("\\Temp\\new.txt"), AsText(vanto::Pattern(7000)));
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"log.txt", "new.txt"})) << "no working copies";
}

TEST_F(ServeTransfersTest, FilesNamedLikeWorkingCopiesComeInLikeAnyOther) {
  File("\\Temp\\WB.TMP", "the user's older WB.TMP");
  OpenSession();
  ASSERT_TRUE(host_.SendFiles({HostFile{"\\Temp\\WB.TMP", AsBytes("a new WB.TMP")}}, 1)) << host_.Error();
  // The first append makes WB.ADD and the second must find it and add to it, both in one session.
  // A working copy that took this name would lose or double the text.
  EXPECT_TRUE(host_.Append("\\Temp\\WB.ADD", AsBytes("appended")).Answered()) << host_.Error();
  EXPECT_TRUE(host_.Append("\\Temp\\WB.ADD", AsBytes(" twice")).Answered()) << host_.Error();
  EXPECT_EQ(EndSession().exit_code, 0);
  EXPECT_EQ(Content("\\Temp\\WB.TMP"), "a new WB.TMP");
  EXPECT_EQ(Content("\\Temp\\WB.ADD"), "appended twice");
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"WB.ADD", "WB.TMP"})) << "no working copies";
}

TEST_F(ServeTransfersTest, ATransferCutOffHalfWayLeavesTheOriginalInPlace) {
  // Two files: new.bin (not there before, frames 0 to 9) and orig.bin over
  // an original (frames 10 to 19).
  struct Row {
    const char* what;
    vanto::DataFaults faults;
    std::optional<std::uint16_t> terminal_end;  // the terminal's EndIndication, if it sends one
    std::uint16_t exit_code;
  };
  // Frames are counted across both files: 13 is the fourth frame of orig.bin, while 3 is still in
  // new.bin.
  auto at = [](int frame) {
    vanto::DataFaults f;
    f.frame = frame;
    return f;
  };
  // Most faults come twice, once in each file, because the result differs: a fault in the second
  // file leaves the first one complete.
  vanto::DataFaults key_stop = at(13), key_stop_first = at(3);
  key_stop.end_instead = key_stop_first.end_instead = true;
  vanto::DataFaults gone = at(13), gone_first = at(2);
  gone.close_instead = gone_first.close_instead = true;
  vanto::DataFaults bad_check = at(12), bad_check_first = at(0);
  bad_check.faults.bad_check = bad_check_first.faults.bad_check = true;
  vanto::DataFaults sequence = at(14);
  sequence.sequence = 9;
  vanto::DataFaults too_long = at(11);
  // One more than the longest file data length that the terminal takes, 65000.
  too_long.faults.length = 65001;
  vanto::DataFaults long_bad_check = at(2);  // a long frame goes to the file while it is read, then fails its check
  // Pieces of 20000 split the 30000 bytes into two frames, 20000 and 10000. Frames 0 and 1 are
  // then new.bin, and frame 2 is the first of orig.bin.
  long_bad_check.piece = 20000;
  long_bad_check.faults.bad_check = true;
  const std::vector<Row> rows = {
      {"key stop", key_stop, std::nullopt, 0xF800},
      {"key stop in the first file", key_stop_first, std::nullopt, 0xF800},
      {"link lost", gone, std::nullopt, 0xA020},
      {"link lost in the first file", gone_first, std::nullopt, 0xA020},
      {"check word", bad_check, 0x0103, 0x0100},
      {"check word of the first frame", bad_check_first, 0x0103, 0x0100},
      {"sequence", sequence, 0x0105, 0x0100},
      {"length 65001", too_long, 0x0110, 0x0100},
      {"long frame's check word", long_bad_check, 0x0103, 0x0100},
  };
  // The two patterns differ in seed and in length, so an original that was partly overwritten or
  // extended cannot pass for whole.
  const Bytes original = vanto::Pattern(20000, 1);
  const Bytes replacement = vanto::Pattern(30000, 2);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    File("\\Temp\\orig.bin", AsText(original), ce::FILE_ATTRIBUTE_ARCHIVE);
    OpenSession();
    std::optional<std::uint16_t> end;
    // The result is not checked, as each row is meant to break the transfer. What counts is the
    // terminal's end status and the files it leaves.
    host_.SendFiles({HostFile{"\\Temp\\new.bin", replacement}, HostFile{"\\Temp\\orig.bin", replacement}}, 1,
                    row.faults, &end);
    // When the host itself ends the session or drops the link, there is no EndIndication to wait
    // for.
    if (row.terminal_end) {
      EXPECT_EQ(host_.AwaitEnd(), row.terminal_end) << host_.Error();
    }
    // Closes the host's side and waits for the terminal's thread, so that its cleanup is over
    // before the files are read.
    const TransferOutcome outcome = Refused();
    run_ = {};
    EXPECT_EQ(outcome.exit_code, row.exit_code);
    EXPECT_EQ(Content("\\Temp\\orig.bin"), AsText(original));
    EXPECT_EQ(TestFileAttributes("\\Temp\\orig.bin"), 0x20u);
    // The first file is complete when the fault lies behind its last frame: from frame 2 with
    // pieces of 20000, otherwise from frame 10. The check word fault at frame 12 thus keeps
    // new.bin, the one at frame 0 does not.
    const bool first_whole = row.faults.frame >= (row.faults.piece == 20000 ? 2 : 10);
    EXPECT_EQ(FolderNames(u"\\Temp"), first_whole ? (std::vector<std::string>{"new.bin", "orig.bin"})
                                                   : (std::vector<std::string>{"orig.bin"}))
        << "no backup or partial file is left";
    if (first_whole) {
      EXPECT_EQ(Content("\\Temp\\new.bin"), AsText(replacement));
      // The next row has to start without new.bin, or its listing would be wrong when the fault
      // falls in the first file.
      ASSERT_EQ(DeletePath("\\Temp\\new.bin"), 0);
    }
  }
}

TEST_F(ServeTransfersTest, AFileDataFrameOf65000BytesIsTakenWhole) {
  // A file data frame of 65000 bytes carries 64998 of content. The five bytes beyond that make a
  // short second frame, which shows that reading goes on properly behind the longest one.
  const Bytes content = vanto::Pattern(64998 + 5, 4);
  vanto::DataFaults longest;
  longest.piece = 64998;
  OpenSession();
  ASSERT_TRUE(host_.SendFiles({HostFile{"\\Temp\\long.bin", content}}, 0, longest)) << host_.Error();
  EndSession();
  EXPECT_EQ(Content("\\Temp\\long.bin"), AsText(content));
}

TEST_F(ServeTransfersTest, SpoiledAndMisplacedRequestFramesEndTheSession) {
  struct Row {
    const char* what;
    std::uint8_t lead, kind, sub;
    Bytes data;
    vanto::Faults faults;
    std::uint16_t status;
  };
  vanto::Faults bad_check;
  bad_check.bad_check = true;
  // Transfer information of 0 or 1 bytes is too short and gives 0x0107; display text of 2042 bytes
  // is too long and gives 0x0110. The last two rows are transfer frames sent with no transfer
  // open, and each has its own status.
  const std::vector<Row> rows = {
      {"check word", 1, kKindBuzzer, 0, {}, bad_check, 0x0103},
      {"length 0", 1, kKindTransfer, kSubTransInfo, {}, {}, 0x0107},
      {"length 1", 1, kKindTransfer, kSubTransInfo, {1}, {}, 0x0107},
      {"length 2042", 1, kKindDisplayData, 0, Bytes(2042, 'x'), {}, 0x0110},
      {"unknown kind", 1, 'Z', 0, {}, {}, 0x0100},
      {"file data while waiting", 1, kKindTransfer, kSubFileData, {0, 'x', 0xF1}, {}, 0x0104},
      {"file information while waiting", 1, kKindTransfer, kSubFileInfo,
       vanto::InfoBytes({1, {6, 8, 2005, 0, 0, 0}, 0x20, "\\Temp\\x"}), {}, 0x0F00},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    OpenSession();
    ASSERT_TRUE(host_.Send(row.lead, row.kind, row.sub, row.data, row.faults));
    EXPECT_EQ(host_.AwaitEnd(), row.status) << host_.Error();
    Refused();
    run_ = {};
  }
  // An answer where a request is due is the peer's own mistake: the
  // terminal ends without an EndIndication.
  OpenSession();
  ASSERT_TRUE(host_.Answer(kKindBuzzer, 0));
  EXPECT_TRUE(host_.TerminalClosed());
  EXPECT_FALSE(host_.Read(100ms));
  // Nothing was sent to the host, so the status can be read from the run's outcome alone.
  EXPECT_EQ(Finish().end_status, 0x0F00);
}

TEST_F(ServeTransfersTest, StrayBytesAndWritesInPiecesAreReadAsOneFrame) {
  OpenSession();
  vanto::Faults stray;
  // None of these is 0 or 1, the lead bytes of an answer and a request, so the terminal can pass
  // over them until the real frame starts.
  stray.stray_before = {0x55, 0xAA, 0x7F, 0x02};
  ASSERT_TRUE(host_.Send(1, kKindBuzzer, 0, {}, stray));
  EXPECT_TRUE(host_.Expect(0, kKindBuzzer, 0)) << host_.Error();
  vanto::Faults pieces;
  pieces.split = 1;
  ASSERT_TRUE(host_.Send(1, kKindDisplayData, 0, vanto::TextBytes("in pieces"), pieces));
  EXPECT_TRUE(host_.Expect(0, kKindDisplayData, 0)) << host_.Error();
  vanto::DataFaults split_data;
  // The second frame of the file is the one disturbed, when the transfer is already under way.
  split_data.frame = 1;
  split_data.faults.split = 7;
  split_data.faults.stray_before = {0x00, 0x33};  // before file data only a 1 starts a frame
  const Bytes content = vanto::Pattern(9000, 5);
  ASSERT_TRUE(host_.SendFiles({HostFile{"\\Temp\\split.bin", content}}, 0, split_data)) << host_.Error();
  EXPECT_EQ(EndSession().exit_code, 0);
  EXPECT_EQ(dialog_.Field(kFieldMessage), "in pieces");
  EXPECT_EQ(Content("\\Temp\\split.bin"), AsText(content));
}

TEST_F(ServeTransfersTest, AHostThatStallsInAFrameRunsOutTheFrameTime) {
  StoreNumber(u"RECVWAIT", 20);  // so that the frame's own 30 seconds stand out
  TestTimerFlags timer;
  // Must be set before OpenSession, which hands this pointer to the terminal's thread.
  flags_ = &timer;
  OpenSession();
  vanto::Faults stall;
  // Three bytes of the frame go out and then nothing, while the link stays open. The terminal can
  // therefore still send its EndIndication.
  stall.cut_after = 3;
  ASSERT_TRUE(host_.Send(1, kKindBuzzer, 0, {}, stall));
  // Fires the timer as soon as one of 30000 ms is armed, which spares the test the real wait.
  ASSERT_TRUE(timer.FireWhenArmed(30000));
  EXPECT_EQ(host_.AwaitEnd(), kStatusTimeOut);
  EXPECT_EQ(Refused().exit_code, 0x0100);
}

}  // namespace
}  // namespace kirp::test
