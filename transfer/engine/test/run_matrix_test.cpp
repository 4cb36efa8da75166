// RunMatrix over a link in memory, with small stand-in handlers that move the
// phases the way the protocol does, and a scripted peer on the far end.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "ce/testing/wait_until.h"
#include "kirp/byte_order.h"
#include "kirp/engine.h"
#include "kirp/memory_link.h"
#include "kirp/records.h"
#include "kirp/stand_in_handlers.h"
#include "kirp/test_timer_flags.h"

namespace kirp {
namespace {

using Bytes = std::vector<std::uint8_t>;

class RunMatrixTest : public ::testing::Test {
 protected:
  RunMatrixTest()
      : link_(MemoryLink::Make()), transport_(link_, 0), peer_(link_, 1), matrix_(StandInHandlers()),
        engine_(matrix_, log_, flags_) {
    ResetStandIns();
    engine_.link_settings.link.receive_wait = 5;  // timer 1: 5000 ms for a lead, 30000 ms within a frame
    engine_.SetLink(&transport_);
    engine_.write_received_data = &StandInWrite;
    engine_.phase = WaitEventPhase;
  }
  // Runs the matrix from `event` in the current phase.
  int Run(int event) {
    engine_.event = event;
    return engine_.RunMatrix();
  }
  // The event is set before the thread starts. Call get() on the future before reading the
  // engine's results, since until then the other thread may still be changing them.
  std::future<int> RunAsync(int event) {
    engine_.event = event;
    return std::async(std::launch::async, [this] { return engine_.RunMatrix(); });
  }
  // A file-data record: sequence number, `count` file bytes (a running
  // pattern from `first`), marker.
  static Bytes FileRecord(std::uint8_t sequence, std::size_t count, std::uint8_t marker, std::uint8_t first = 0) {
    Bytes r{sequence};
    // FileRecord(0, 3, 0xF1) gives 00 00 07 0E F1, so a record is two bytes longer than `count`.
    // The values wrap at 256.
    for (std::size_t i = 0; i < count; ++i) r.push_back(static_cast<std::uint8_t>(first + i * 7));
    r.push_back(marker);
    return r;
  }
  // Gives the frame with a correct check but does not send it, so that a test can damage it or cut
  // it short first.
  static Bytes WholeFrame(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub, const Bytes& data) {
    Bytes f(data.size() + kFrameOverhead);
    BuildFrame(f, lead, kind, sub, data);
    return f;
  }
  static std::vector<int> Dispatched() { return StandInDispatched(); }
  static Bytes Written() { return StandInWritten(); }

  // Members are built in this order: the link before its two ends, and the matrix, log and flags
  // before the engine that is handed them. Keep engine_ last.
  std::shared_ptr<MemoryLink> link_;
  MemoryTransport transport_;
  RawEnd peer_;
  PhaseEventMatrix matrix_;
  StatusLog log_;
  TestTimerFlags flags_;
  Engine engine_;
};

TEST_F(RunMatrixTest, RequestAndAnswerThroughGarbage) {
  peer_.Send(Bytes{0x47, 0xFF, 0x02, 0x80});  // noise on the line before the answer
  peer_.SendFrame(kLeadAnswer, kKindBuzzer, kSubNone, Bytes(kPlainAnswerSize, 0));
  EXPECT_EQ(Run(ApBuzzerRequestSend), 0);
  // The check makes the 16-bit sum of the frame zero: 0x01 + 0x47 = 0x48, its negative is 0xFFB8,
  // sent low byte first as B8 FF.
  EXPECT_EQ(peer_.ReceiveFrame(), (Bytes{0x01, 0x47, 0x00, 0x00, 0x00, 0xB8, 0xFF}));
  EXPECT_EQ(Dispatched(), std::vector<int>{PcBuzzerAnswerReceive});
  EXPECT_EQ(engine_.phase, WaitEventPhase);
  // last_event still names the request that began the run, although the answer was the last event
  // logged.
  EXPECT_EQ(engine_.last_event, ApBuzzerRequestSend);
  EXPECT_EQ(engine_.last_phase, CommandAnswerPhase);
  EXPECT_EQ(log_.Line(kLogMatrixEvent), "Matrix Event : PC Execute Buzzer Answer Frame Receive");
  EXPECT_EQ(log_.Line(kLogMatrixPhase), "Matrix Phase : Command Answer Phase");
  // Each byte of the lead search waits the receive wait; header and body the frame-body time.
  EXPECT_EQ(flags_.Started(), (std::vector<std::uint32_t>{5000, 5000, 5000, 5000, 5000, 30000, 30000}));
  EXPECT_FALSE(flags_.Running());
}

TEST_F(RunMatrixTest, FramesSentAreBoundByTheFrameBuffer) {
  // 2041 data bytes and 7 of overhead fill the frame buffer exactly; one byte more is refused
  // before the transport is called.
  EXPECT_EQ(engine_.SendFrame(kLeadRequest, kKindDisplayData, kSubNone, Bytes(kMaxFrameData, 'a')), 0);
  EXPECT_EQ(peer_.ReceiveFrame()->size(), kFrameBufferSize);
  EXPECT_EQ(engine_.SendFrame(kLeadRequest, kKindDisplayData, kSubNone, Bytes(kMaxFrameData + 1, 'a')), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusParameterNotValid);
  EXPECT_EQ(transport_.SendSizes(), std::vector<std::size_t>{kFrameBufferSize}) << "nothing of it was sent";

  // Without a link nothing goes anywhere.
  engine_.SetLink(nullptr);
  EXPECT_EQ(engine_.SendFrame(kLeadRequest, kKindBuzzer, kSubNone, {}), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusLinkCannotOpen);
  EXPECT_EQ(Run(HtWaitCommand), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusLinkCannotOpen);
  // The transport is put back so that the next failure comes from a lost link and not from a
  // missing one.
  engine_.SetLink(&transport_);

  // A send on a lost link fails with the link's status.
  peer_.Close();
  EXPECT_EQ(engine_.SendFrame(kLeadRequest, kKindBuzzer, kSubNone, {}), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusLinkLost);
}

TEST_F(RunMatrixTest, LeadSearchByMode) {
  // Waiting for a request: every byte but 0 and 1 is dropped.
  peer_.Send(Bytes{0x02, 0xFE, 0x53, 0x7F});
  peer_.SendFrame(kLeadRequest, kKindBuzzer, kSubNone, {});
  EXPECT_EQ(Run(HtWaitCommand), PcBuzzerRequestReceive);

  // Waiting for file data: a stray answer frame is dropped byte by byte up to a 1.
  engine_.phase = FileInformationReceivePhase;
  // In this mode 0 is no lead either, so the answer and the two zeros behind it are skipped. None
  // of these bytes may be 1, or the search would stop there and take the rest for a header.
  peer_.Send(WholeFrame(kLeadAnswer, kKindTransfer, kSubFileData, Bytes(kPlainAnswerSize, 0)));
  peer_.Send(Bytes{0x00, 0x00});
  peer_.SendFrame(kLeadRequest, kKindTransfer, kSubFileData, FileRecord(0, 10, kMarkerLast));
  EXPECT_EQ(Run(HtFileReceive), 0);
  const Bytes record = FileRecord(0, 10, kMarkerLast);
  // The sequence number and the marker are taken off; only the 10 bytes between them reach the
  // writer.
  EXPECT_EQ(Written(), Bytes(record.begin() + 1, record.end() - 1));
  EXPECT_EQ(Dispatched(), (std::vector<int>{PcBuzzerRequestReceive, PcFileDataReceive}));
}

TEST_F(RunMatrixTest, FrameLengthLimits) {
  // 2041 data bytes is the largest frame but file data.
  peer_.SendFrame(kLeadRequest, kKindDisplayData, kSubNone, Bytes(kMaxFrameData, 'x'));
  EXPECT_EQ(Run(HtWaitCommand), PcDisplayDataRequestReceive);
  EXPECT_EQ(engine_.received_length, 2041);

  engine_.phase = WaitEventPhase;
  peer_.SendFrame(kLeadRequest, kKindDisplayData, kSubNone, Bytes(kMaxFrameData + 1, 'x'));
  EXPECT_EQ(Run(HtWaitCommand), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0110);
  // The peer flag stays false because this side found the error; the peer did not report it.
  EXPECT_FALSE(engine_.end_status.peer);
  EXPECT_EQ(engine_.receive_mode, kReadRefused);
  EXPECT_EQ(Dispatched().size(), 1u);
}

TEST_F(RunMatrixTest, FileDataLengthLimits) {
  engine_.phase = FileInformationReceivePhase;
  // 64998 file bytes with sequence number and marker make 65000 data bytes, the largest file-data
  // frame accepted.
  peer_.SendFrame(kLeadRequest, kKindTransfer, kSubFileData, FileRecord(0, 64998, kMarkerLast));
  EXPECT_EQ(Run(HtFileReceive), 0);
  EXPECT_EQ(Written().size(), 64998u);
  EXPECT_EQ(engine_.file_bytes, 64998u);

  engine_.phase = FileInformationReceivePhase;
  // The first frame moved the expected number on. Setting it back leaves the length as the only
  // thing wrong with the next frame.
  engine_.expected_sequence = 0;
  peer_.SendFrame(kLeadRequest, kKindTransfer, kSubFileData, FileRecord(0, 64999, kMarkerLast));
  EXPECT_EQ(Run(HtFileReceive), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0110);
  EXPECT_EQ(Written().size(), 64998u) << "nothing of the refused frame is written";
}

TEST_F(RunMatrixTest, FileDataWholeAndInPieces) {
  engine_.phase = FileInformationReceivePhase;
  Bytes expected;
  // 3065 data bytes fit the file-data buffer; 3066 and 65000 are read in pieces.
  const Bytes records[] = {FileRecord(0, 3063, kMarkerMore, 1), FileRecord(1, 3064, kMarkerMore, 2),
                           FileRecord(2, 64998, 0x77, 3)};
  for (const Bytes& r : records) {
    peer_.SendFrame(kLeadRequest, kKindTransfer, kSubFileData, r);
    expected.insert(expected.end(), r.begin() + 1, r.end() - 1);
  }
  // One run takes all three frames: the marker kMarkerMore keeps it reading, and the last record's
  // marker ends it.
  EXPECT_EQ(Run(HtFileReceive), 0);
  EXPECT_EQ(Written(), expected);
  EXPECT_EQ(engine_.expected_sequence, 3);
  EXPECT_EQ(engine_.long_frame_marker, 0x77) << "a marker other than 0xF0 ends the file";
  EXPECT_EQ(engine_.phase, FileInformationReceivePhase);
  // One event for each frame, however many pieces it was read in.
  EXPECT_EQ(Dispatched(), (std::vector<int>(3, PcFileDataReceive)));
}

TEST_F(RunMatrixTest, BadCheckIsNeverDispatched) {
  Bytes frame = WholeFrame(kLeadRequest, kKindDisplayData, kSubNone, Bytes{'h', 'i', 0});
  frame.back() ^= 0x40;
  peer_.Send(frame);
  EXPECT_EQ(Run(HtWaitCommand), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0103);
  EXPECT_EQ(engine_.receive_mode, kReadCheckWrong);

  engine_.phase = FileInformationReceivePhase;
  frame = WholeFrame(kLeadRequest, kKindTransfer, kSubFileData, FileRecord(0, 100, kMarkerLast));
  // Byte 50 lies in the file data, behind the 5-byte header. A frame that fits the buffer has its
  // check tested before anything is written, unlike the long frame in the next test.
  frame[50] ^= 0x01;
  peer_.Send(frame);
  EXPECT_EQ(Run(HtFileReceive), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0103);
  EXPECT_TRUE(Dispatched().empty());
  EXPECT_TRUE(Written().empty());
}

TEST_F(RunMatrixTest, LongFrameWithBadCheckFailsAfterItsDataWasWritten) {
  engine_.phase = FileInformationReceivePhase;
  Bytes frame = WholeFrame(kLeadRequest, kKindTransfer, kSubFileData, FileRecord(0, 10000, kMarkerLast));
  // 10002 data bytes do not fit the buffer, so the pieces are written as they come, and the check
  // at the end of the frame can only fail the run afterwards.
  frame[frame.size() - 1] ^= 0x10;
  peer_.Send(frame);
  EXPECT_EQ(Run(HtFileReceive), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0103);
  EXPECT_EQ(Written().size(), 10000u);  // the operation puts the target back
  EXPECT_TRUE(Dispatched().empty());
}

TEST_F(RunMatrixTest, LongFrameWithWrongSequenceWritesNothing) {
  engine_.phase = FileInformationReceivePhase;
  engine_.expected_sequence = 4;
  // The check is right and only the number is wrong. It stands in the first data byte, so it can
  // be tested before the first piece is written.
  peer_.SendFrame(kLeadRequest, kKindTransfer, kSubFileData, FileRecord(5, 5000, kMarkerLast));
  EXPECT_EQ(Run(HtFileReceive), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0105);
  EXPECT_TRUE(Written().empty());
}

TEST_F(RunMatrixTest, RefusedFrames) {
  struct Case {
    const char* what;
    int start;  // HtWaitCommand (mode 5) or HtFileReceive (mode 4)
    Bytes frame;
    std::uint16_t status;
  };
  auto frame = [](std::uint8_t lead, std::uint8_t kind, std::uint8_t sub, Bytes data) {
    return WholeFrame(lead, kind, sub, data);
  };
  const Case cases[] = {
      {"unknown kind", HtWaitCommand, frame(1, 'Z', 0, {}), 0x0100},
      {"an answer of kind E", HtWaitCommand, frame(0, 'E', 0, {0, 0}), 0x0100},
      {"EndIndication without its class", HtWaitCommand, frame(1, 'E', 0, {0}), 0x0107},
      {"short TransInformation", HtWaitCommand, frame(1, 'S', 't', Bytes(6, 0)), 0x0107},
      {"short FileInformation", HtWaitCommand, frame(1, 'S', 'i', Bytes(11, 0)), 0x0107},
      {"short IdRecord", HtWaitCommand, frame(1, 'X', 'x', Bytes(22, '1')), 0x0107},
      {"short time answer", HtWaitCommand, frame(0, 'J', 0, Bytes(6, 1)), 0x0107},
      {"file data while waiting for a request", HtWaitCommand, frame(1, 'S', 'd', FileRecord(0, 3, 0xF1)), 0x0104},
      {"file data of length 1", HtFileReceive, frame(1, 'S', 'd', {0}), 0x0107},
      {"file data of length 0", HtFileReceive, frame(1, 'S', 'd', {}), 0x0107},
      {"append data outside an append", HtFileReceive, frame(1, 'A', 'd', FileRecord(0, 3, 0xF1)), 0x0104},
      {"a request while file data is due", HtFileReceive, frame(1, 'P', 0, {'a', 0}), 0x0F83},
  };
  for (const Case& c : cases) {
    engine_.phase = c.start == HtWaitCommand ? WaitEventPhase : FileInformationReceivePhase;
    // Cleared so that the status of the case before cannot pass for this one's.
    engine_.end_status.Clear();
    peer_.Send(c.frame);
    EXPECT_EQ(Run(c.start), -1) << c.what;
    EXPECT_EQ(engine_.end_status.Value(), c.status) << c.what;
    EXPECT_FALSE(engine_.end_status.peer) << c.what;
    // A refused frame ends the session; what is left of it is of no interest.
    std::uint8_t rest[64];
    // The longest frame here is 29 bytes (22 of data and 7 of overhead), so 64 empties the link.
    // Bytes left over would be read as the start of the next case.
    link_->Take(0, rest, sizeof rest);
  }
  EXPECT_TRUE(Dispatched().empty());
}

TEST_F(RunMatrixTest, AppendDataIsTakenWhileAnAppendReceives) {
  engine_.phase = FileInformationReceivePhase;
  // The same kind of frame is refused with 0x0104 in RefusedFrames; append_state makes the
  // difference.
  engine_.append_state = kAppendReceiving;
  peer_.SendFrame(kLeadRequest, kKindAppend, kSubFileData, FileRecord(0, 3, kMarkerLast));
  EXPECT_EQ(Run(HtFileReceive), 0);
  EXPECT_EQ(Written().size(), 3u);
}

TEST_F(RunMatrixTest, EndIndications) {
  // In the middle of a file: the peer's key stop ends the operation with CommandCode 1.
  engine_.phase = FileInformationReceivePhase;
  // kMarkerMore keeps the run waiting for more file data, so that the EndIndication arrives in the
  // middle of the file.
  peer_.SendFrame(kLeadRequest, kKindTransfer, kSubFileData, FileRecord(0, 5, kMarkerMore));
  peer_.SendFrame(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x00, 0xF8});
  EXPECT_EQ(Run(HtFileReceive), 1);
  // The status travels low byte first: 00 F8 is 0xF800, and 05 02 below is 0x0205.
  EXPECT_EQ(engine_.end_status.Value(), 0xF800);
  EXPECT_TRUE(engine_.end_status.peer);

  // While an answer is due, the peer's EndIndication fails the operation.
  engine_.phase = WaitEventPhase;
  peer_.SendFrame(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x05, 0x02});
  EXPECT_EQ(Run(ApBuzzerRequestSend), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0205);
  EXPECT_TRUE(engine_.end_status.peer);

  // While waiting for a request it is CommandCode 1.
  engine_.phase = WaitEventPhase;
  peer_.SendFrame(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x00, 0xDC});
  EXPECT_EQ(Run(HtWaitCommand), 1);
  EXPECT_EQ(engine_.end_status.Value(), 0xDC00);

  bool peer = false;
  engine_.file_bytes = 10;
  engine_.transfer_bytes = 20;
  EXPECT_EQ(engine_.TakeEndStatus(&peer), 0xDC00);
  EXPECT_TRUE(peer);
  // Taking the status also clears it and its peer flag, so a second call finds 0.
  EXPECT_EQ(engine_.TakeEndStatus(&peer), 0);
  EXPECT_FALSE(peer);
  EXPECT_EQ(engine_.file_bytes, 0u);
  EXPECT_EQ(engine_.transfer_bytes, 0u);
}

TEST_F(RunMatrixTest, UnexpectedFramesByPhase) {
  // A FileInformation in WaitEventPhase: 0x0F00 without the peer flag, so an EndIndication goes back.
  FileInfoRecord info{1, {1, 1, 2000, 0, 0, 0}, 0, "\\A\\B"};
  Bytes data(64);
  // PackFileInfo returns the length it used, and the 64-byte buffer is cut down to that.
  data.resize(PackFileInfo(info, data));
  peer_.SendFrame(kLeadRequest, kKindTransfer, kSubFileInfo, data);
  EXPECT_EQ(Run(HtWaitCommand), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0F00);
  EXPECT_FALSE(engine_.end_status.peer);
  EXPECT_EQ(engine_.last_event, PcFileInformationReceive);

  // An answer nobody asked for: 0x0F00 with the peer flag.
  engine_.phase = WaitEventPhase;
  peer_.SendFrame(kLeadAnswer, kKindBuzzer, kSubNone, Bytes(2, 0));
  EXPECT_EQ(Run(HtWaitCommand), -1);
  EXPECT_EQ(engine_.end_status.Value(), 0x0F00);
  EXPECT_TRUE(engine_.end_status.peer);
}

TEST_F(RunMatrixTest, StallAfterTheLeadByteTimesOut) {
  auto run = RunAsync(HtWaitCommand);
  peer_.Send(Bytes{0x01, 'G'});
  // The lead search arms the shorter receive wait first; asking for the frame-body time makes sure
  // that the timer fired is the one armed after the lead byte.
  ASSERT_TRUE(flags_.FireWhenArmed(kFrameBodyTimeoutMs));
  EXPECT_EQ(run.get(), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusTimeOut);
}

TEST_F(RunMatrixTest, StallInTheMiddleOfALongFrameTimesOut) {
  engine_.phase = FileInformationReceivePhase;
  Bytes frame = WholeFrame(kLeadRequest, kKindTransfer, kSubFileData, FileRecord(0, 20000, kMarkerLast));
  // The whole frame has 20009 bytes, so the engine is left waiting in the middle of its data.
  frame.resize(9000);
  auto run = RunAsync(HtFileReceive);
  peer_.Send(frame);
  // Wait until the engine has taken what came, then let the frame-body time run out.
  EXPECT_TRUE(ce::test::WaitUntil([&] { return link_->Available(0) == 0 && Written().size() >= 3066; },
                                  "the engine takes in what came"));
  ASSERT_TRUE(flags_.FireWhenArmed(kFrameBodyTimeoutMs));
  EXPECT_EQ(run.get(), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusTimeOut);
  // Only a lower bound, since how much of the 9000 bytes was written depends on where the pieces
  // end.
  EXPECT_GE(Written().size(), 3066u);
}

TEST_F(RunMatrixTest, NoFrameWithinTheReceiveWait) {
  auto run = RunAsync(HtWaitCommand);
  ASSERT_TRUE(flags_.FireWhenArmed(5000));
  EXPECT_EQ(run.get(), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusTimeOut);
  EXPECT_FALSE(flags_.TimeoutFlag()) << "the link clears the flag it reported";
}

TEST_F(RunMatrixTest, StopAndLinkLossWhileWaiting) {
  auto run = RunAsync(HtWaitCommand);
  flags_.SetStopFlag();
  EXPECT_EQ(run.get(), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusKeyStop);
  // The flag has to be down again, or it would stop the second run below as well.
  EXPECT_FALSE(flags_.StopFlag());

  engine_.phase = WaitEventPhase;
  run = RunAsync(HtWaitCommand);
  // Three of the five header bytes, then the close: the run must report the lost link, not a bad
  // frame.
  peer_.Send(Bytes{0x01, 'P', 0x00});
  peer_.Close();
  EXPECT_EQ(run.get(), -1);
  EXPECT_EQ(engine_.end_status.Value(), kStatusLinkLost);
}

}  // namespace
}  // namespace kirp
