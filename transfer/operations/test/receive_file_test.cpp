// Receiving files: files of every size in whole and in long frames, their
// dates and attributes, folders among the entries, read-only targets, and
// every way a file can fail half-way, which must leave the original in place
// and no working copy behind.
#include "engine_fixture.h"
#include "kirp/dos_time.h"

namespace kirp::test {
namespace {

// Connecting in the constructor means each test body starts with the link up and the engine idle.
// FailureMidFileTest derives from this class and gets the same start.
class ReceiveFileTest : public EngineFixture {
 protected:
  ReceiveFileTest() { Connect(); }
};

// Each round announces one file, lets the peer queue all its data frames, then has the engine read
// them and answer. Everything runs on one thread, so the peer's frames must be in the link before
// ReceiveFileData is called.
TEST_F(ReceiveFileTest, FileSizesInWholeAndLongFrames) {
  struct Case {
    std::size_t size;
    std::size_t piece;  // file bytes per frame the peer sends
  };
  // A frame's data is a sequence byte, the file bytes and a marker byte, so 3062 file bytes make
  // 3064. The sizes sit on and just past that step. 783873 is 256 * 3062 + 1, which takes 257
  // frames and makes the one-byte sequence wrap from 255 to 0. 64998 + 2 = 65000 is the longest
  // data length used here, and 3063 and 3064 are just over the ordinary piece.
  const Case cases[] = {{0, 3062},     {3062, 3062},   {3063, 3062}, {6124, 3062},
                        {783873, 3062}, {783873, 64998}, {10000, 3063}, {10000, 3064}};
  const std::uint16_t count = static_cast<std::uint16_t>(std::size(cases));
  // The second argument is 0 although the files carry bytes. The percent field must still end at
  // 100.
  StartTransfer(count, 0, 0);
  EXPECT_EQ(engine_.phase, WaitEventPhase);
  std::size_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " in " << c.piece);
    // The name takes the index before the increment and the pattern the one after it, so R0.BIN is
    // filled with seed 1. From here on index equals the number of files begun, which the phase
    // check below relies on.
    const std::string target = "\\Temp\\R" + std::to_string(index++) + ".BIN";
    const Bytes content = Pattern(c.size, static_cast<unsigned>(index));
    Announce(InfoRecord(target, static_cast<std::uint32_t>(c.size)));
    peer_.SendFileData(content, c.piece);
    ASSERT_EQ(ReceiveFileData(engine_, target, 0), 0) << std::hex << Status();
    // The answer for the data goes out after ReceiveFileData has succeeded. The entry counts as
    // finished for the phase check below once both calls are done.
    ASSERT_EQ(SendAnswer(engine_, 3), 0);
    EXPECT_EQ(ReadFile(target), content);
    // While entries are still due the engine stays in the receiving phase. After the eighth file
    // index equals count and it is back to waiting for a request.
    EXPECT_EQ(engine_.phase, index < count ? FileDataReceivePhase : WaitEventPhase);
  }
  EXPECT_EQ(engine_.entries_done, count);
  EXPECT_EQ(dialog_.Field(kFieldFunction), "( Receive : VANTO <----- HOST )");
  EXPECT_EQ(dialog_.Field(kFieldPercent), "100");

  // Two answers belong to the start and two to each file, so eight files give 2 + 8 * 2 = 18
  // entries in this exact order.
  std::vector<std::string> expected = {"I0", "St"};
  for (std::size_t i = 0; i < count; ++i) {
    expected.push_back("Si");
    expected.push_back("Sd");
  }
  EXPECT_EQ(PeerGot(), expected);
  // The targets have different names, so one leftover working copy would make the count nine.
  EXPECT_EQ(FolderNames(u"\\Temp").size(), count) << "no working copy left";

  // The peer ends the session.
  peer_.Send(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0, 0});
  EXPECT_EQ(WaitFrame(engine_, buffer_), 1);
  EXPECT_EQ(Status(), 0);
  EXPECT_TRUE(engine_.end_status.peer);
}

TEST_F(ReceiveFileTest, ReceivedFileGetsItsDateTimeAndAttributes) {
  // A zone bias other than zero is set so that a time converted on writing but not converted back
  // on reading would fail the comparison.
  terminal_.SetConf("tz_bias", "-540");
  StartTransfer(2, 2, 0);
  Announce(InfoRecord("\\Temp\\T.TXT", 1, 0x21, {6, 8, 2005, 31, 7, 14}));
  peer_.SendFileData(Bytes{'x'});
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\T.TXT", 0), 0) << std::hex << Status();
  ASSERT_EQ(SendAnswer(engine_, 3), 0);
  FileInfoRecord r;
  ASSERT_EQ(FindFileDate(0, "\\Temp\\T.TXT", &r), 0);
  // DOS times count seconds in units of two: 31 is kept as 15 units and read back as 30.
  const TimeRecord expected{6, 8, 2005, 30, 7, 14};  // second 31 becomes 30
  EXPECT_EQ(PackTime(r.time), PackTime(expected));
  // 0x21 is archive (0x20) plus read-only (0x01), so read-only has to be set after the content has
  // been written.
  EXPECT_EQ(Attributes("\\Temp\\T.TXT"), 0x21u);

  // Attributes 0 make a normal file.
  Announce(InfoRecord("\\Temp\\N.TXT", 1, 0));
  peer_.SendFileData(Bytes{'y'});
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\N.TXT", 0), 0);
  // The platform reports a file without other attributes as FILE_ATTRIBUTE_NORMAL and not as 0.
  EXPECT_EQ(Attributes("\\Temp\\N.TXT"), ce::FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ReceiveFileTest, FolderEntriesFollowedByMoreEntries) {
  // Four entries are announced, two folders and two files of 2 bytes each. A folder counts as an
  // entry but brings no data, so the engine must go straight on to the next file information.
  StartTransfer(4, 4, 0);
  Announce(InfoRecord("\\Temp\\DIR", 0, kAttributeFolder), /*folder=*/true);
  EXPECT_EQ(engine_.phase, WaitEventPhase);
  Announce(InfoRecord("\\Temp\\DIR\\A.TXT", 2));
  // The test makes the folder itself, as Serve does in two_engines_test.cpp. It has to exist
  // before ReceiveFileData writes a file into it.
  ce::CreateDirectory(u"\\Temp\\DIR");
  peer_.SendFileData(Bytes{'a', 'b'});
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\DIR\\A.TXT", 0), 0);
  ASSERT_EQ(SendAnswer(engine_, 3), 0);
  Announce(InfoRecord("\\Temp\\DIR2", 0, kAttributeFolder), true);
  Announce(InfoRecord("\\Temp\\DIR\\B.TXT", 2));
  peer_.SendFileData(Bytes{'c', 'd'});
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\DIR\\B.TXT", 0), 0);
  ASSERT_EQ(SendAnswer(engine_, 3), 0);
  EXPECT_EQ(engine_.phase, WaitEventPhase);
  EXPECT_EQ(ReadText("\\Temp\\DIR\\B.TXT"), "cd");

  // A folder as the last entry leaves the engine waiting for the next request.
  StartTransfer(1, 0, 0);
  Announce(InfoRecord("\\Temp\\DIR3", 0, kAttributeFolder), true);
  peer_.Send(kLeadRequest, kKindBuzzer, kSubNone);
  // The one announced entry was the folder, so the transfer is over and the buzzer is taken as an
  // ordinary request with code 18, not as a wrong frame in the middle of a transfer.
  EXPECT_EQ(WaitFrame(engine_, buffer_), 18);
}

// Mode 0 follows the flag of the transfer: 0 refuses a read-only target and 1 replaces it. Mode 1
// refuses under either flag, and mode 2 replaces even though the flag is 0.
TEST_F(ReceiveFileTest, ReadOnlyTargetWithAndWithoutTheOverwriteFlag) {
  struct Case {
    std::uint8_t transfer_flag;
    int mode;
    bool replaced;
  };
  for (const Case c : {Case{0, 0, false}, Case{0, 1, false}, Case{0, 2, true}, Case{1, 0, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "flag " << int(c.transfer_flag) << " mode " << c.mode);
    WriteFile("\\Temp\\RO.TXT", "keep", ce::FILE_ATTRIBUTE_READONLY);
    StartTransfer(1, 3, c.transfer_flag);
    Announce(InfoRecord("\\Temp\\RO.TXT", 3));
    peer_.SendFileData(Bytes{'n', 'e', 'w'});
    if (c.replaced) {
      ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\RO.TXT", c.mode), 0) << std::hex << Status();
      ASSERT_EQ(SendAnswer(engine_, 3), 0);
      EXPECT_EQ(ReadText("\\Temp\\RO.TXT"), "new");
      // The new file does not inherit read-only from the one it replaces.
      EXPECT_EQ(Attributes("\\Temp\\RO.TXT"), 0x20u) << "the record's attributes";
    } else {
      ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\RO.TXT", c.mode), -1);
      EXPECT_EQ(Status(), kStatusWriteProtected);
      EXPECT_EQ(ReadText("\\Temp\\RO.TXT"), "keep");
      EXPECT_EQ(Attributes("\\Temp\\RO.TXT"), ce::FILE_ATTRIBUTE_READONLY);
      // A refused file leaves an end status and a phase behind. Both are reset by hand so that the
      // next round can start a transfer on the same link.
      engine_.TakeEndStatus(nullptr);
      engine_.phase = WaitEventPhase;  // as after the session's end and a new one
    }
    EXPECT_EQ(FolderNames(u"\\Temp"), std::vector<std::string>{"RO.TXT"});
    // A read-only file cannot be deleted, so the attribute is cleared first. Without this the next
    // round would find the old file in its way.
    SetAttributes("\\Temp\\RO.TXT", ce::FILE_ATTRIBUTE_NORMAL);
    DeletePath("\\Temp\\RO.TXT");
    // The result is dropped: the call is there to clear the peer's answers before the next round.
    PeerGot();
  }
}

// The folder already holds a file under a name a working copy could take. The engine has to work
// around it in the first transfer, and the third entry fails on purpose to show that the same name
// is also restored as a target.
TEST_F(ReceiveFileTest, UsersFilesNamedLikeWorkingCopiesAreLeftAlone) {
  WriteFile("\\Temp\\WB.TMP", "mine");
  WriteFile("\\Temp\\DATA.TXT", "old data");
  StartTransfer(3, 0, 0);
  Announce(InfoRecord("\\Temp\\DATA.TXT", 3));
  peer_.SendFileData(Bytes{'n', 'e', 'w'});
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\DATA.TXT", 0), 0);
  ASSERT_EQ(SendAnswer(engine_, 3), 0);
  EXPECT_EQ(ReadText("\\Temp\\DATA.TXT"), "new");
  EXPECT_EQ(ReadText("\\Temp\\WB.TMP"), "mine");

  // A file named WB.TMP itself is received like any other, and put back
  // when its transfer fails.
  Announce(InfoRecord("\\Temp\\WB.TMP", 5));
  peer_.SendFileData(Bytes{'t', 'h', 'e', 'i', 'r'});
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\WB.TMP", 0), 0);
  ASSERT_EQ(SendAnswer(engine_, 3), 0);
  EXPECT_EQ(ReadText("\\Temp\\WB.TMP"), "their");
  Announce(InfoRecord("\\Temp\\WB.TMP", 5000));
  // 100 of the 5000 announced bytes arrive, marked as having more to follow, before the peer ends
  // with an error. The content to come back is "their" from the entry before, no longer "mine".
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileData, DataRecord(0, Pattern(100), kMarkerMore));
  peer_.Send(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x06, 0x02});
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\WB.TMP", 0), -1);
  EXPECT_EQ(ReadText("\\Temp\\WB.TMP"), "their");
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"DATA.TXT", "WB.TMP"}));
}

// A failure half-way through a file, with or without a file of that name before.
struct FailureCase {
  // Picks the branch in SendFailure by its exact text and becomes part of the test's name. A text
  // that matches no branch would send nothing.
  const char* name;
  // The value the engine must report. For the peer's own errors it is the two data bytes of the
  // EndIndication, low byte first, so 0x06, 0x02 gives 0x0206.
  std::uint16_t status;
  // True when the status came from the peer's EndIndication, false when the engine found the fault
  // itself.
  bool from_peer;
};

class FailureMidFileTest : public ReceiveFileTest,
                           public ::testing::WithParamInterface<std::tuple<FailureCase, bool>> {
 protected:
  // The peer's frames after two good ones.
  void SendFailure(const std::string& which) {
    if (which == "error end") {
      peer_.Send(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x06, 0x02});
    } else if (which == "key stop") {
      peer_.Send(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x00, 0xF8});
    } else if (which == "wrong sequence") {
      // Frames 0 and 1 have gone before, so 2 is due and 7 breaks the order. The frame is
      // otherwise well formed.
      peer_.Send(kLeadRequest, kKindTransfer, kSubFileData, DataRecord(7, Pattern(3062), kMarkerMore));
    } else if (which == "bad check") {
      Bytes frame(3064 + kFrameOverhead);
      BuildFrame(frame, kLeadRequest, kKindTransfer, kSubFileData, DataRecord(2, Pattern(3062), kMarkerMore));
      // The sequence, length and marker stay right. One flipped bit behind the data spoils the
      // check alone, so no other test can reject the frame first.
      frame.back() ^= 0x10;
      peer_.Raw(frame);
    } else if (which == "bad check of a long frame") {
      // 40000 file bytes plus sequence and marker make 40002. That is over 32767, so the length
      // fits 16 bits only when they are read as unsigned.
      Bytes frame(40002 + kFrameOverhead);
      BuildFrame(frame, kLeadRequest, kKindTransfer, kSubFileData, DataRecord(2, Pattern(40000), kMarkerLast));
      frame.back() ^= 0x10;
      peer_.Raw(frame);
    } else if (which == "frame too long") {
      Bytes header{kLeadRequest, kKindTransfer, kSubFileData, 0, 0};
      // The length goes into bytes 3 and 4 of the header and is one more than the 65000 that the
      // size test gets through. No data follows, so the engine has to refuse on the header alone.
      PutU16(header.data() + 3, 65001);
      peer_.Raw(header);
    } else if (which == "link lost") {
      peer_.Close();
    }
  }
};

TEST_P(FailureMidFileTest, OriginalStaysAndNoWorkingCopy) {
  const auto [failure, original] = GetParam();
  if (original) WriteFile("\\Temp\\TARGET.DAT", "the original", ce::FILE_ATTRIBUTE_ARCHIVE);
  // The two good frames bring 2 * 3062 = 6124 of 100000 bytes, so a working copy with real content
  // exists when the failure strikes.
  StartTransfer(1, 100000, 0);
  Announce(InfoRecord("\\Temp\\TARGET.DAT", 100000));
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileData, DataRecord(0, Pattern(3062), kMarkerMore));
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileData, DataRecord(1, Pattern(3062, 2), kMarkerMore));
  SendFailure(failure.name);

  EXPECT_EQ(ReceiveFileData(engine_, "\\Temp\\TARGET.DAT", 0), -1);
  EXPECT_EQ(Status(), failure.status) << std::hex << Status();
  EXPECT_EQ(engine_.end_status.peer, failure.from_peer);
  if (original) {
    EXPECT_EQ(ReadText("\\Temp\\TARGET.DAT"), "the original");
    EXPECT_EQ(Attributes("\\Temp\\TARGET.DAT"), ce::FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(FolderNames(u"\\Temp"), std::vector<std::string>{"TARGET.DAT"});
  } else {
    EXPECT_TRUE(FolderNames(u"\\Temp").empty()) << "nothing partial left";
  }
  // Each way out of a failed receive must close its files. A handle left open would show here even
  // when the folder looks right.
  EXPECT_EQ(ce::OpenHandleCount(), 0u);
}

// Seven failures, each with and without a file already there, give 14 tests.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureMidFileTest,
    ::testing::Combine(::testing::Values(FailureCase{"error end", 0x0206, true}, FailureCase{"key stop", 0xF800, true},
                                         FailureCase{"wrong sequence", 0x0105, false},
                                         FailureCase{"bad check", 0x0103, false},
                                         FailureCase{"bad check of a long frame", 0x0103, false},
                                         FailureCase{"frame too long", 0x0110, false},
                                         FailureCase{"link lost", kStatusLinkLost, false}),
                       ::testing::Bool()),
    [](const auto& info) {
      std::string name = std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_over_a_file" : "");
      // Test names may not contain spaces, so "error end" over an existing file becomes
      // error_end_over_a_file.
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(ReceiveFileTest, WriteFailureHalfWayPutsTheOriginalBack) {
  WriteFile("\\Temp\\BIG.DAT", Pattern(1000));
  StartTransfer(1, 30000, 0);
  Announce(InfoRecord("\\Temp\\BIG.DAT", 30000));
  peer_.SendFileData(Pattern(30000, 3));
  {
    // The limit lies above the original's 1000 bytes and below the 30000 to come, so writing
    // starts well and fails on the way. The braces lift it before the checks read the files.
    FileSizeLimit limit(8000);
    EXPECT_EQ(ReceiveFileData(engine_, "\\Temp\\BIG.DAT", 0), -1);
  }
  EXPECT_EQ(Status(), FileErrorStatus(ce::ERROR_GEN_FAILURE));
  EXPECT_EQ(engine_.last_file_operation, LastFileOperation::kWriteReceived);
  EXPECT_EQ(ReadFile("\\Temp\\BIG.DAT"), Pattern(1000));
  EXPECT_EQ(FolderNames(u"\\Temp"), std::vector<std::string>{"BIG.DAT"});
}

// A target that another program holds open is not written while the file
// comes in; the whole new file takes its name and the file in use stays
// under its move-aside name, as a running program's file does.
TEST_F(ReceiveFileTest, TargetInUseIsMovedAsideOnlyWhenTheNewFileIsWhole) {
  WriteFile("\\Temp\\HELD.DAT", "the original");
  // The holder shares the file for reading only, so opening the target for writing would fail as
  // long as this handle is open.
  const ce::HANDLE holder = ce::CreateFile(u"\\Temp\\HELD.DAT", ce::GENERIC_READ, ce::FILE_SHARE_READ,
                                           ce::OPEN_EXISTING, 0);
  ASSERT_TRUE(ce::IsValidHandle(holder));
  StartTransfer(2, 18000, 0);
  Announce(InfoRecord("\\Temp\\HELD.DAT", 9000));
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileData, DataRecord(0, Pattern(3062), kMarkerMore));
  // The first try breaks off after 3062 of 9000 bytes. The held file must still have its own name
  // then, which shows that it is not moved when the transfer begins.
  peer_.Send(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x06, 0x02});
  EXPECT_EQ(ReceiveFileData(engine_, "\\Temp\\HELD.DAT", 0), -1);
  EXPECT_EQ(ReadText("\\Temp\\HELD.DAT"), "the original");
  EXPECT_EQ(FolderNames(u"\\Temp"), std::vector<std::string>{"HELD.DAT"});

  engine_.TakeEndStatus(nullptr);
  engine_.phase = WaitEventPhase;
  StartTransfer(1, 9000, 0);
  Announce(InfoRecord("\\Temp\\HELD.DAT", 9000));
  peer_.SendFileData(Pattern(9000));
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\HELD.DAT", 0), 0) << std::hex << Status();
  EXPECT_EQ(ReadFile("\\Temp\\HELD.DAT"), Pattern(9000));
  // The holder's handle is still open here, and the old content can be read under the other name.
  EXPECT_EQ(ReadText("\\Temp\\HELD.#$%"), "the original");
  ce::CloseHandle(holder);
}

TEST_F(ReceiveFileTest, ArgumentsAndTheNameOfAFileInformation) {
  StartTransfer(1, 0, 0);
  // The three calls break one rule each: an empty name, a mode above 2, and a name of 6 + 250 =
  // 256 characters. They are refused before the link is read, so the phase stays and the session
  // can go on.
  EXPECT_EQ(ReceiveFileData(engine_, "", 0), -1);
  EXPECT_EQ(Status(), kStatusParameterNotValid);
  EXPECT_EQ(ReceiveFileData(engine_, "\\Temp\\A.TXT", 3), -1);
  EXPECT_EQ(ReceiveFileData(engine_, "\\Temp\\" + std::string(250, 'A'), 0), -1);
  EXPECT_EQ(engine_.phase, WaitEventPhase) << "no frame was read";

  // A FileInformation whose name has no folder is not valid data.
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileInfo, WithNul(InfoRecord("A.TXT", 1)));
  EXPECT_EQ(WaitFrame(engine_, buffer_), -1);
  EXPECT_EQ(Status(), 0x0107);

  // A buffer too small for the frame (in a new session).
  LinkClose(engine_);
  Connect();
  StartTransfer(1, 0, 0);
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileInfo, WithNul(InfoRecord("\\Temp\\A.TXT", 1)));
  // The record alone is longer than this: its attributes stand at offset 11, and the name with its
  // NUL takes 12 bytes more, which makes at least 24 before any frame header.
  std::array<std::uint8_t, 20> small{};
  EXPECT_EQ(WaitFrame(engine_, small), -1);
  EXPECT_EQ(Status(), 0x0F82);
}

}  // namespace
}  // namespace kirp::test
