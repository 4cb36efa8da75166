// The arguments of the engine operations: what is refused before any frame
// is sent, what is put right, and the phases the operations may run in.
#include <functional>

#include "engine_fixture.h"

namespace kirp::test {
namespace {

// Calls the engine with arguments, link records and phases it must refuse or correct, then checks
// the return value, the end status and the phase left behind. PeerGot shows whether anything
// reached the wire. The fixture is not connected up front, because one test examines LinkOpen
// itself; the others call Connect first. The end status stays in the engine between calls, so a
// test that makes many calls has to take it away before each one.
class OperationArgumentsTest : public EngineFixture {};

TEST_F(OperationArgumentsTest, RefusedBeforeAnyFrame) {
  Connect();
  // A well-formed record, so that the rows with a wrong kind or value are refused for that and not
  // for their data.
  const Bytes record = InfoRecord("\\HOST\\A.TXT", 1);
  std::array<std::uint8_t, 23> id{};
  std::uint16_t id_length = 23;
  // A variable and not a literal, because ReceiveAppend takes the name by reference and may
  // rewrite it.
  std::string bare = "A.TXT";
  // Limits can apply to the whole and not to one part: in the move over 1024 each name has 603
  // characters, but with the "::" between them they make 1208.
  const std::vector<std::pair<const char*, std::function<int()>>> cases = {
      {"transfer record of 0 bytes", [&] { return SendTransferInfo(engine_, 0, {}); }},
      {"transfer record of 64001 bytes", [&] { return SendTransferInfo(engine_, 1, Bytes(64001, 'a')); }},
      {"transfer record too short", [&] { return SendTransferInfo(engine_, 0, Bytes(5, 0)); }},
      {"file record over the frame", [&] { return SendTransferInfo(engine_, 1, InfoRecord(std::string(2030, 'N'), 1)); }},
      {"transfer kind 3", [&] { return SendTransferInfo(engine_, 3, record); }},
      {"answer kind 4", [&] { return SendAnswer(engine_, 4); }},
      {"file list kind 0", [&] { return RequestFileList(engine_, 0, "\\A\\*.*"); }},
      {"file list without names", [&] { return RequestFileList(engine_, 1, ""); }},
      {"send without a name", [&] { return SendFileData(engine_, ""); }},
      {"send a name of 256", [&] { return SendFileData(engine_, std::string(256, 'A')); }},
      {"receive mode 3", [&] { return ReceiveFileData(engine_, "\\Temp\\A.TXT", 3); }},
      {"wait text flag 2", [&] { return WaitCommand(engine_, 2, {}, buffer_); }},
      {"wait without a buffer", [&] { return WaitCommand(engine_, 0, {}, {}); }},
      {"idle text of 256", [&] { return WaitCommand(engine_, 1, std::string(256, 't'), buffer_); }},
      {"delete count 0", [&] { return RequestDelete(engine_, 0, 0, "\\A.TXT"); }},
      {"delete sub-code 4", [&] { return RequestDelete(engine_, 4, 1, "\\A\\B.TXT"); }},
      {"move a bare old name", [&] { return RequestMove(engine_, "A.TXT", "\\FlashDisk\\"); }},
      {"move to a bare name", [&] { return RequestMove(engine_, "\\A\\B.TXT", "C.TXT"); }},
      {"move over 1024", [&] { return RequestMove(engine_, "\\A\\" + std::string(600, 'B'), "\\C\\" + std::string(600, 'D')); }},
      {"file info kind 2", [&] { return RequestFileInfo(engine_, 2, "\\A\\B.TXT", {}); }},
      {"answer file info kind 12", [&] { return AnswerFileInfo(engine_, 12, 0, record); }},
      {"answer file info value 2", [&] { return AnswerFileInfo(engine_, 10, 2, record); }},
      {"answer time kind 9", [&] { return AnswerSystemTime(engine_, 9, TimeRecord{}); }},
      {"disk info without a drive", [&] { return RequestDiskInfo(engine_, "", {}); }},
      {"display text of 1025", [&] { return RequestDisplay(engine_, std::string(1025, 'x')); }},
      {"identity without a sub-code", [&] { return RequestIdGet(engine_, "", id_length, id); }},
      {"append a bare local name", [&] { return SendAppend(engine_, bare, "\\HOST\\A.TXT"); }},
      {"append to a bare name", [&] { return ReceiveAppend(engine_, bare); }},
  };
  for (const auto& [what, operation] : cases) {
    // Without this the status of the row before would still be there, and a row that set none
    // would pass.
    engine_.TakeEndStatus(nullptr);
    EXPECT_EQ(operation(), -1) << what;
    EXPECT_EQ(Status(), kStatusParameterNotValid) << what;
    // A refusal leaves the phase as it was, which is also what lets all rows run on one
    // connection.
    EXPECT_EQ(engine_.phase, WaitEventPhase) << what;
  }
  // WaitFrame without a buffer sets no status.
  engine_.TakeEndStatus(nullptr);
  EXPECT_EQ(WaitFrame(engine_, {}), -1);
  EXPECT_EQ(Status(), 0);
  // Frames stay on the link until the peer reads them, so one look at the end covers every row.
  EXPECT_TRUE(PeerGot().empty()) << "no frame went out";
}

TEST_F(OperationArgumentsTest, LinkOpenChecksAndNormalisesTheRecords) {
  LinkRecord link;
  // Sizes the link cannot use are replaced and not refused: 300 ends as 512 and 4096 as 1024, and
  // the window of 0 becomes 32.
  IrdaRecord irda{0, 300, 4096};
  // Nothing here is refused either; the negative waits end as 0 and the other values fall back to
  // the ones checked below.
  SerialRecord serial{5, 6, 2, 9, -1, -2, -3};
  LanRecord lan{256, 2048};
  EXPECT_EQ(LinkOpen(engine_, kLinkIrda, nullptr, &irda, nullptr, nullptr), -1);
  // The record belonging to the chosen link kind is required, while those of other kinds may be
  // null, as the serial open further down shows.
  EXPECT_EQ(LinkOpen(engine_, kLinkIrda, &link, nullptr, nullptr, nullptr), -1);
  link.role = 3;
  EXPECT_EQ(LinkOpen(engine_, kLinkIrda, &link, &irda, nullptr, nullptr), -1);
  link.role = kRoleWait;
  // A negative receive wait in the link record is an error, unlike the negative disconnect wait
  // below, which is raised to 0.
  link.receive_wait = -1;
  EXPECT_EQ(LinkOpen(engine_, kLinkIrda, &link, &irda, nullptr, nullptr), -1);
  EXPECT_EQ(Status(), kStatusParameterNotValid);
  link.receive_wait = 7;
  link.disconnect_wait = -4;
  // All three records are passed although the kind is IrDA, which shows that the serial and LAN
  // settings are taken over and corrected as well.
  ASSERT_EQ(LinkOpen(engine_, kLinkIrda, &link, &irda, &serial, &lan), 0);
  const LinkSettings& s = engine_.link_settings;
  EXPECT_EQ(s.kind, kLinkIrda);
  EXPECT_EQ(s.link.receive_wait, 7);
  EXPECT_EQ(s.link.disconnect_wait, 0);
  EXPECT_EQ(s.irda.window, 32);
  EXPECT_EQ(s.irda.send_size, 512);
  EXPECT_EQ(s.irda.receive_size, 1024);
  EXPECT_EQ(s.serial.rate, 96);
  EXPECT_EQ(s.serial.data_bits, 8);
  EXPECT_EQ(s.serial.stop_bits, 1);
  EXPECT_EQ(s.serial.parity, 0);
  EXPECT_EQ(s.serial.connect_wait, 0);
  EXPECT_EQ(s.serial.receive_wait, 0);
  EXPECT_EQ(s.serial.disconnect_wait, 0);
  EXPECT_EQ(s.lan.send_size, 256);
  EXPECT_EQ(s.lan.receive_size, 2048);
  EXPECT_EQ(engine_.phase, DataLinkPhase);

  // The initiating side stays in DataLinkPhase until its first wait.
  link.role = kRoleInitiate;
  // The open before was never connected or closed; LinkOpen may be called again in DataLinkPhase
  // and replaces the settings.
  ASSERT_EQ(LinkOpen(engine_, kLinkSerial, &link, nullptr, &serial, nullptr), 0);
  ASSERT_EQ(LinkConnect(engine_), 0);
  EXPECT_EQ(engine_.phase, DataLinkPhase);
  EXPECT_EQ(engine_.send_sequence, 255);
  EXPECT_EQ(LinkClose(engine_), 0);

  // The arguments are the ones that have just worked, so the failure can only come from the
  // transport.
  transport_.FailNextOpen();
  EXPECT_EQ(LinkOpen(engine_, kLinkSerial, &link, nullptr, &serial, nullptr), -1);
  EXPECT_EQ(Status(), kStatusLinkCannotOpen);
}

TEST_F(OperationArgumentsTest, NormalEndOnlyBetweenOperations) {
  Connect();
  StartTransfer(1, 10, 0);
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileInfo, WithNul(InfoRecord("\\Temp\\A.TXT", 10)));
  ASSERT_EQ(WaitFrame(engine_, buffer_), 3);
  // Accepting the entry puts the engine in the middle of a transfer, with file data due next.
  ASSERT_EQ(SendAnswer(engine_, 1), 0);
  // Throws away the frames sent so far, so that the later calls show just what the end indications
  // send.
  PeerGot();
  // A host code counts as a normal end: not in the middle of a transfer.
  EXPECT_EQ(SendEndIndication(engine_, 0xDC, 0x01), -1);
  EXPECT_EQ(Status(), 0x0F00);
  // The flag tells whose end it is: false means the error arose on this side and was not reported
  // by the peer.
  EXPECT_FALSE(engine_.end_status.peer);
  EXPECT_TRUE(PeerGot().empty());
  // An error end goes out in any phase of a session; then the link is down.
  EXPECT_EQ(SendEndIndication(engine_, 0x02, 0x06), 0);
  auto end = PeerGot();
  // PeerGot writes a frame as its kind letter and sub-code, so this is one EndIndication with
  // sub-code 0.
  EXPECT_EQ(end, std::vector<std::string>{"E0"});
  EXPECT_EQ(engine_.phase, DataLinkPhase);
  EXPECT_EQ(engine_.last_event, HtEndFileErrSend);
}

TEST_F(OperationArgumentsTest, RequestWhereAnAnswerIsDueIsNotExpected) {
  Connect();
  const auto id = PackId(TerminalIdRequestRecord());
  // The request is queued in advance and is the first thing SendTransferInfo finds when it looks
  // for its answer.
  peer_.Send(kLeadRequest, kKindIdGet, kSubId, Bytes(id.begin(), id.end()));
  EXPECT_EQ(SendTransferInfo(engine_, 0, TransInfo(1, 1, 0)), -1);
  EXPECT_EQ(Status(), 0x0104);
  EXPECT_FALSE(engine_.end_status.peer) << "an EndIndication goes back";
}

}  // namespace
}  // namespace kirp::test
