// The peer appending to a file here: through a working copy of its own,
// to a missing and to an existing target, and every failure leaving the
// target as it was with no working copy behind.
#include "engine_fixture.h"

namespace kirp::test {
namespace {

// Has the peer announce an append, queues its data and lets ReceiveAppend do the rest, then
// compares the target, the folder and the frames sent back. Everything runs on one thread, because
// the peer's frames wait on the link until the engine reads them. Request must come before
// ReceiveAppend: it brings the engine to CommandAnswerPhase, where the announcement is still
// unanswered. The folder listing matters as much as the content, since it would show a working
// copy left behind.
class ReceiveAppendTest : public EngineFixture {
 protected:
  ReceiveAppendTest() { Connect(); }

  // The peer's FileAppendRequest for `target`, taken by the engine.
  void Request(const std::string& target, std::size_t size) {
    peer_.Send(kLeadRequest, kKindAppend, kSubFileInfo, WithNul(InfoRecord(target, static_cast<std::uint32_t>(size))));
    // WaitCommand also sends an IdleNotice, which is why "I0" leads the list of frames in the
    // tests below.
    ASSERT_EQ(WaitCommand(engine_, 0, {}, buffer_), 5) << std::hex << Status();
    EXPECT_EQ(engine_.phase, CommandAnswerPhase);
  }
};

TEST_F(ReceiveAppendTest, ToAMissingTarget) {
  const Bytes data = Pattern(5000);
  Request("\\Temp\\LOG.TXT", data.size());
  peer_.SendFileData(data, kFileBytesPerFrame, kKindAppend);
  std::string target = "\\Temp\\LOG.TXT";
  // This call answers the announcement, reads the data and appends it, all before it returns.
  ASSERT_EQ(ReceiveAppend(engine_, target), 0) << std::hex << Status();
  EXPECT_EQ(target, "\\Temp\\WB.ADD") << "the caller's name becomes the working copy's";
  EXPECT_EQ(engine_.last_received_name, "\\Temp\\WB.ADD");
  EXPECT_EQ(ReadFile("\\Temp\\LOG.TXT"), data);
  FileInfoRecord r;
  ASSERT_EQ(FindFileDate(0, "\\Temp\\LOG.TXT", &r), 0);
  EXPECT_EQ(r.time.year, 2005) << "the working copy took the record's date";
  EXPECT_EQ(FolderNames(u"\\Temp"), std::vector<std::string>{"LOG.TXT"});
  // "Ai" answers the announcement and "Ad" the data.
  EXPECT_EQ(PeerGot(), (std::vector<std::string>{"I0", "Ai", "Ad"}));
  EXPECT_EQ(engine_.phase, WaitEventPhase);
  EXPECT_EQ(engine_.append_state, kAppendNone);
  EXPECT_EQ(dialog_.Field(kFieldFunction), "( Append : VANTO <----- HOST )");
}

TEST_F(ReceiveAppendTest, ToAnExistingTargetBesideUsersWorkingNames) {
  WriteFile("\\Temp\\LOG.TXT", "first line\r\n");
  // These two files hold names the engine would use for its own working files, so it has to pick
  // others and leave these unchanged.
  WriteFile("\\Temp\\WB.ADD", "mine");
  WriteFile("\\Temp\\WB.TMP", "mine too");
  const Bytes data = Pattern(12000);  // more than two pieces of the copy
  Request("\\Temp\\LOG.TXT", data.size());
  peer_.SendFileData(data, kFileBytesPerFrame, kKindAppend);
  std::string target = "\\Temp\\LOG.TXT";
  ASSERT_EQ(ReceiveAppend(engine_, target), 0) << std::hex << Status();
  // WB.ADD is taken, so the working copy gets a number in its name.
  EXPECT_EQ(target, "\\Temp\\WB1.ADD");
  // The 12 bytes already in the file stay in front, which makes 12012 with the new data.
  Bytes expected = {'f', 'i', 'r', 's', 't', ' ', 'l', 'i', 'n', 'e', '\r', '\n'};
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(ReadFile("\\Temp\\LOG.TXT"), expected);
  EXPECT_EQ(ReadText("\\Temp\\WB.ADD"), "mine");
  EXPECT_EQ(ReadText("\\Temp\\WB.TMP"), "mine too");
  EXPECT_EQ(FolderNames(u"\\Temp"), (std::vector<std::string>{"LOG.TXT", "WB.ADD", "WB.TMP"}));
  EXPECT_EQ(PeerGot(), (std::vector<std::string>{"I0", "Ai", "Ad"}));
}

TEST_F(ReceiveAppendTest, FailureInTheDataLeavesTheTargetAlone) {
  WriteFile("\\Temp\\LOG.TXT", "kept");
  Request("\\Temp\\LOG.TXT", 9000);
  // The marker says more will follow, so the engine is still reading when the end arrives in place
  // of the next piece.
  peer_.Send(kLeadRequest, kKindAppend, kSubFileData, DataRecord(0, Pattern(3062), kMarkerMore));
  peer_.Send(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x01, 0x01});
  std::string target = "\\Temp\\LOG.TXT";
  EXPECT_EQ(ReceiveAppend(engine_, target), -1);
  // The status is built from the two bytes of the peer's EndIndication, 0x01 and 0x01.
  EXPECT_EQ(Status(), 0x0101);
  EXPECT_TRUE(engine_.end_status.peer);
  EXPECT_EQ(ReadText("\\Temp\\LOG.TXT"), "kept");
  EXPECT_EQ(FolderNames(u"\\Temp"), std::vector<std::string>{"LOG.TXT"});
  EXPECT_EQ(engine_.append_state, kAppendNone);

}

TEST_F(ReceiveAppendTest, ReadOnlyTargetIsRefusedBeforeAnyAnswer) {
  WriteFile("\\Temp\\LOG.TXT", "kept", ce::FILE_ATTRIBUTE_READONLY);
  Request("\\Temp\\LOG.TXT", 10);
  std::string target = "\\Temp\\LOG.TXT";
  EXPECT_EQ(ReceiveAppend(engine_, target), -1);
  EXPECT_EQ(Status(), kStatusWriteProtected);
  // No "Ai" went out: the target is checked before the announcement is answered, so the peer is
  // never told to send.
  EXPECT_EQ(PeerGot(), std::vector<std::string>{"I0"});

  target = "LOG.TXT";
  // The status changes from the one above, so the bare name is refused by a check of its own.
  EXPECT_EQ(ReceiveAppend(engine_, target), -1);
  EXPECT_EQ(Status(), kStatusParameterNotValid);
  EXPECT_EQ(FolderNames(u"\\Temp"), std::vector<std::string>{"LOG.TXT"});
}

TEST_F(ReceiveAppendTest, FailedAppendOfTheWorkingCopyIsAFileErrorAndPutsTheTargetBack) {
  const Bytes original = Pattern(3000, 1);
  WriteFile("\\Temp\\LOG.TXT", original);
  const Bytes data = Pattern(5000, 2);
  Request("\\Temp\\LOG.TXT", data.size());
  peer_.SendFileData(data, kFileBytesPerFrame, kKindAppend);
  std::string target = "\\Temp\\LOG.TXT";
  {
    // The working copy needs 5000 bytes and stays under the limit, but 3000 and 5000 make 8000, so
    // the write fails partway through the append. The limit holds for the whole process and ends
    // with this block, before the files are read back.
    FileSizeLimit limit(6000);  // the working copy fits, the appended target does not
    EXPECT_EQ(ReceiveAppend(engine_, target), -1);
  }
  EXPECT_EQ(Status(), FileErrorStatus(ce::ERROR_GEN_FAILURE)) << std::hex << Status();
  EXPECT_FALSE(engine_.end_status.peer);
  // The target is back to its first 3000 bytes, with nothing of the partial append left in it.
  EXPECT_EQ(ReadFile("\\Temp\\LOG.TXT"), original);
  EXPECT_EQ(FolderNames(u"\\Temp"), std::vector<std::string>{"LOG.TXT"});
  EXPECT_EQ(PeerGot(), (std::vector<std::string>{"I0", "Ai"})) << "no answer claims the append";
  // The failure path has to close its files too; an open handle here would be a leak.
  EXPECT_EQ(ce::OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace kirp::test
