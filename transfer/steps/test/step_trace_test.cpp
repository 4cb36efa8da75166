// The step machine: which steps a run goes through, from its command line
// and what the peer does, and how a session ends (this terminal's
// EndIndication, the peer's, a peer already gone, a link that never comes).
#include <thread>

#include "kirp/end_status.h"
#include "kirp/frame.h"
#include "kirp/memory_link.h"
#include "transfer_fixture.h"

namespace kirp::test {
namespace {

using Steps = std::vector<int>;

// Each test starts a run from a command line, lets the peer act and compares the step numbers
// recorded in the outcome with an expected list. The lists end in 41 when the link came up and in
// 42 when it did not. Along with the steps, the tests check the end status, the exit code and the
// lines of the log. Most runs use the fixture's TCP host; one uses a link in memory, where the
// peer's closing can be timed exactly.
class StepTraceTest : public TransferFixture {};

TEST_F(StepTraceTest, TheBackupToolsSenderRoad) {
  File("\\Temp\\a.txt", "alpha");
  File("\\Temp\\b.bin", std::string(5000, 'b'));
  // The job file that /P names on the command line; its two lines are jobs of their own, each with
  // a source and a target path.
  File("\\Temp\\list.txt", "/SO \\Temp\\a.txt \\Dst\\a.txt\r\n/SO \\Temp\\b.bin \\Dst\\b.bin\r\n");
  // The host plays the receiving terminal: it waits, so it asks the
  // sender's identity and then says it is ready.
  StartOverHost("/Y={IrDA,,H} /T /P \\Temp\\list.txt");
  ASSERT_TRUE(host_.Accept());
  const auto id = host_.AskIdentity();
  ASSERT_TRUE(id) << host_.Error();
  EXPECT_EQ(std::string(id->information.begin(), id->information.end()), "ORVIK JQ-603 DEV");
  ASSERT_TRUE(host_.Send(1, kKindIdleNotice, 0));
  // Plays the receiver from here on, answering the terminal's requests until it ends with status
  // 0.
  EXPECT_EQ(host_.Serve(), 0) << host_.Error();
  host_.Close();

  const TransferOutcome outcome = Finish();
  EXPECT_EQ(outcome.steps, (Steps{8, 22, 43, 35, 40, 29, 40, 41}));
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(host_.times_set.size(), 1u);
  ASSERT_EQ(host_.files.size(), 2u);
  EXPECT_EQ(AsText(host_.files["\\Dst\\a.txt"].content), "alpha");
  EXPECT_EQ(host_.files["\\Dst\\b.bin"].content.size(), 5000u);
  EXPECT_EQ(log_.Line(6), "End Status   : 0000");
  // The log keeps the last file sent, so b.bin stands here and not a.txt.
  EXPECT_EQ(log_.Line(7), "SND File Name: \\Temp\\b.bin");
  EXPECT_EQ(Content("\\Windows\\KIRP_MRL.LOG"), log_.FileContents());
}

TEST_F(StepTraceTest, AnEmptyCommandLineServesUntilTheHostEnds) {
  StartOverHost("");  // one wait-for-host job
  ASSERT_TRUE(host_.Accept());
  ASSERT_TRUE(host_.AnswerIdentity());
  EXPECT_EQ(host_.AwaitIdle(), "");
  EXPECT_TRUE(host_.DiskInfo('c').Answered());
  EXPECT_TRUE(host_.TimeGet().Answered());
  ASSERT_TRUE(host_.End(0));
  EXPECT_TRUE(host_.TerminalClosed());
  EXPECT_FALSE(host_.Read(100ms)) << "no EndIndication comes back";

  const TransferOutcome outcome = Finish();
  // Every command of the host adds a step and then a return to 43: 17 for the disk information, 18
  // for the time.
  EXPECT_EQ(outcome.steps, (Steps{0, 17, 43, 18, 43, 41}));
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(log_.Line(1), "Protocl Ver. : 1");
  EXPECT_EQ(log_.Line(2), "Target ID.   : HST");
  EXPECT_EQ(log_.Line(3), "Session ID.  : 0x1234");
}

TEST_F(StepTraceTest, AFirstJobThatFailsEndsTheRunAndLaterJobsNeverRun) {
  Start("/Y={LAN,127.0.0.1,} /S \\Temp\\none*.txt \\H\\ /T /D \\x.txt");
  ASSERT_TRUE(host_.Accept());
  ASSERT_TRUE(host_.AnswerIdentity());
  EXPECT_EQ(host_.AwaitEnd(), 0x0202) << host_.Error();
  host_.Close();
  const TransferOutcome outcome = Finish();
  // Step 35, which sets the peer's time, is missing: the /T job behind the failed one never began.
  EXPECT_EQ(outcome.steps, (Steps{1, 23, 40, 41}));
  // The exit code is not the end status itself: 0x0202 becomes 0x0280 here.
  EXPECT_EQ(outcome.exit_code, 0x0280);
  EXPECT_EQ(table_.current, 1) << "the run stopped after job 0";
}

TEST_F(StepTraceTest, JobsRunOneAfterAnotherOnOneLinkPassingOverDisplayModeGroups) {
  Start("/Y={LAN,127.0.0.1,} /T /W /T");
  ASSERT_TRUE(host_.Accept());
  EXPECT_EQ(host_.Serve(), 0) << host_.Error();
  host_.Close();
  const TransferOutcome outcome = Finish();
  // Each /T gives 35 and 40. The extra 40 between them is the display mode group being passed
  // over.
  EXPECT_EQ(outcome.steps, (Steps{7, 35, 40, 40, 35, 40, 41}));
  EXPECT_EQ(host_.times_set.size(), 2u);
}

TEST_F(StepTraceTest, APeersEndIndicationIsTheFinalStatusAndGetsNoEndIndicationBack) {
  Start("/Y={LAN,127.0.0.1,} /T /T");
  ASSERT_TRUE(host_.Accept());
  ASSERT_TRUE(host_.AnswerIdentity());
  ASSERT_TRUE(host_.Expect(1, kKindTimeSet, 0));
  // Sent in place of the answer to the time request, so the first job fails and the second /T adds
  // no further 35 to the steps.
  ASSERT_TRUE(host_.End(0x0117));  // the peer refuses the date
  EXPECT_TRUE(host_.TerminalClosed());
  EXPECT_FALSE(host_.Read(100ms));
  const TransferOutcome outcome = Finish();
  EXPECT_EQ(outcome.steps, (Steps{7, 35, 40, 41}));
  EXPECT_EQ(outcome.end_status, 0x0117);
  EXPECT_EQ(outcome.exit_code, 0x0100);
}

TEST_F(StepTraceTest, AHostThatClosesRightAfterItsEndIndicationStillEndsTheRunWithItsStatus) {
  OpenSession();
  ASSERT_TRUE(host_.Buzzer().Answered());
  ASSERT_TRUE(host_.End(0xE512, /*close_at_once=*/true));  // a host's own end code
  const TransferOutcome outcome = Finish();
  EXPECT_EQ(outcome.steps, (Steps{0, 21, 43, 41}));
  // The host's code passes through unchanged, unlike 0x0117 from a peer, which ends as exit code
  // 0x0100.
  EXPECT_EQ(outcome.exit_code, 0xE512);
}

TEST_F(StepTraceTest, AnIdleNoticeDuringAWaitForHostJobIsAFrameNotExpected) {
  OpenSession();
  ASSERT_TRUE(host_.Buzzer().Answered());
  // A well-formed frame that is refused for its timing alone: here it is the terminal that waits
  // for requests.
  ASSERT_TRUE(host_.Send(1, kKindIdleNotice, 0));
  EXPECT_EQ(host_.AwaitEnd(), 0x0104);
  const TransferOutcome outcome = Refused();
  // Compared with a session that the host ends, step 40 comes in between 43 and 41.
  EXPECT_EQ(outcome.steps, (Steps{0, 21, 43, 40, 41}));
  EXPECT_EQ(outcome.exit_code, 0x0100);
}

TEST_F(StepTraceTest, AFailedEndIndicationMakesTheLinkErrorFinal) {
  // The peer answers the identity and is gone before the job's end.
  ASSERT_GT(ParseCommandLine(table_, "/Y={IrDA,,} /S \\Temp\\none.txt \\H\\"), 0);
  // The terminal has end 0 of the link and the test drives end 1 frame by frame; the fixture's TCP
  // host takes no part.
  auto link = MemoryLink::Make();
  table_.link.transport = std::make_unique<MemoryTransport>(link, 0);
  RawEnd peer(link, 1);
  const TransferThreadSetup setup{&table_, &log_, flags_, nullptr};
  // The setup is copied into the thread, but the job table and log it points to belong to the
  // fixture, so the run must be over before the test ends.
  auto run = std::async(std::launch::async, [setup] { return RunTransfer(setup); });
  const auto request = peer.ReceiveFrame();
  ASSERT_TRUE(request);
  const auto answer = PackId(vanto::HostPeer::HostIdRecord());
  std::vector<std::uint8_t> frame(answer.size() + kFrameOverhead);
  BuildFrame(frame, kLeadAnswer, kKindIdGet, kSubId, answer);
  peer.SendAndClose(frame);  // gone before the terminal can send anything more
  const TransferOutcome outcome = run.get();
  EXPECT_EQ(outcome.steps, (Steps{1, 23, 40, 41}));
  // The job alone would have ended with 0x0202, as its file does not exist. The EndIndication that
  // could not be delivered puts the lost link in its place.
  EXPECT_EQ(outcome.end_status, kStatusLinkLost);
  EXPECT_EQ(outcome.exit_code, kStatusLinkLost);
}

TEST_F(StepTraceTest, ALinkThatNeverComesUpEndsTheRunAtOnce) {
  StoreNumber(u"CONWAIT", 1);
  // Holds a port without listening on it, so the terminal's attempts to connect find no host
  // there. The port replaces the one the fixture stored.
  ce::test::HostTcpListener nobody(/*listen=*/false);
  StoreNumber(u"PORT", nobody.Port());
  Start("/Y={LAN,127.0.0.1,} /T");
  const TransferOutcome outcome = Finish();
  EXPECT_EQ(outcome.steps, (Steps{7, 42}));
  EXPECT_EQ(outcome.exit_code, kStatusConnectTimeOut);
  // No identities were exchanged, so the lines for the peer's protocol version and session stay
  // empty.
  EXPECT_EQ(log_.Line(1), "");
  EXPECT_EQ(log_.Line(3), "");
  EXPECT_EQ(log_.Line(6), "End Status   : 0xa030");
}

TEST_F(StepTraceTest, AWaitForHostJobWithTheInitiatingRoleIsRefused) {
  ASSERT_GT(ParseCommandLine(table_, "/Y={IrDA,,H}"), 0);
  // Runs on the test's own thread, with no peer to answer: the run is refused before it needs a
  // link, and 42 is its single step.
  const TransferOutcome outcome = RunTransfer({&table_, &log_, flags_, nullptr});
  EXPECT_EQ(outcome.steps, (Steps{42}));
  EXPECT_EQ(outcome.exit_code, 0x0F01);
  // The log writes the status without leading zeros, so 0x0F01 appears as 0xf01.
  EXPECT_EQ(log_.Line(6), "End Status   : 0xf01");
}

}  // namespace
}  // namespace kirp::test
