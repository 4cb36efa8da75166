/*
 * Pins down the frame-to-event mapping, the trace texts and the filling of the matrix. The cell
 * tests compare function addresses: Named stands in for the handlers, so a cell that holds it is a
 * named one, and the other cells must hold the right rejecter. The last test calls cells, on an
 * engine without a link, to see what a rejecter leaves behind.
 */
#include "kirp/matrix.h"

#include <gtest/gtest.h>

#include <vector>

#include "kirp/engine.h"
#include "kirp/test_timer_flags.h"

namespace kirp {
namespace {

// Makes header and data without the check word, the form that FrameKindToEvent takes. Only the low
// length byte is filled, so the data must stay below 256 bytes.
std::vector<std::uint8_t> Frame(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub,
                                std::vector<std::uint8_t> data = {}) {
  std::vector<std::uint8_t> f{lead, kind, sub, static_cast<std::uint8_t>(data.size()), 0};
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

TEST(FrameKindToEvent, Table) {
  struct Case {
    std::uint8_t lead, kind, sub;
    std::vector<std::uint8_t> data;
    int event;
  };
  // For 'E' the second data byte is the class, with values at the edges of the ranges: 0xF7 still
  // ends normally, 0xF8 is the key stop and 0xF9 a protocol error. Answers of kind 'R', 'I' and
  // 'E' give -1, as unknown kinds do, and the lower-case 's' shows that case matters.
  const Case cases[] = {
      {1, 'S', 't', {}, PcTransInformationReceive},
      {1, 'S', 'i', {}, PcFileInformationReceive},
      {1, 'S', 'd', {}, PcFileDataReceive},
      {1, 'S', 'q', {}, PcFileDataReceive},
      {0, 'S', 'd', {}, PcTransferAnswerReceive},
      {1, 'A', 'i', {}, PcFileAppendRequestReceive},
      {0, 'A', 'd', {}, PcFileAppendAnswerReceive},
      {1, 'R', 'r', {}, PcFileReceiveListReceive},
      {0, 'R', 'r', {}, -1},
      {1, 'I', 0, {}, PcIdleNoticeReceive},
      {0, 'I', 0, {}, -1},
      {1, 'E', 0, {0, 0x00}, PcEndNormalReceive},
      {1, 'E', 0, {0, 0xDC}, PcEndNormalReceive},
      {1, 'E', 0, {0, 0xF6}, PcEndNormalReceive},
      {1, 'E', 0, {0, 0xF7}, PcEndNormalReceive},
      {1, 'E', 0, {0, 0xF8}, PcEndKeyStopReceive},
      {1, 'E', 0, {0, 0xF9}, PcEndProtocolErrReceive},
      {1, 'E', 0, {3, 0x01}, PcEndProtocolErrReceive},
      {1, 'E', 0, {2, 0x02}, PcEndFileErrReceive},
      {1, 'E', 0, {0, 0x04}, PcEndFileErrReceive},
      {1, 'E', 0, {0x20, 0xA0}, PcEndProtocolErrReceive},
      {0, 'E', 0, {0, 0}, -1},
      {1, 'D', 3, {}, PcFileDeleteRequestReceive},
      {0, 'D', 0, {}, PcFileDeleteAnswerReceive},
      {1, 'M', 0, {}, PcFileMoveRequestReceive},
      {0, 'M', 0, {}, PcFileMoveAnswerReceive},
      {1, 'K', 0, {}, PcMakeDirectoryRequestReceive},
      {0, 'K', 0, {}, PcMakeDirectoryAnswerReceive},
      {1, 'U', 0, {}, PcFileInformationRequestReceive},
      {1, 'V', 'f', {}, PcFileInformationRequestReceive},
      {0, 'V', 'n', {}, PcFileInformationAnswerReceive},
      {0, 'U', 0, {}, PcFileInformationAnswerReceive},
      {1, 'C', 0, {}, PcDiskInformationRequestReceive},
      {0, 'C', 0, {}, PcDiskInformationAnswerReceive},
      {1, 'J', 0, {}, PcSystemInformationRequestReceive},
      {1, 'T', 0, {}, PcSystemInformationRequestReceive},
      {0, 'T', 0, {}, PcSystemInformationAnswerReceive},
      {1, 'P', 0, {}, PcDisplayDataRequestReceive},
      {0, 'P', 0, {}, PcDisplayDataAnswerReceive},
      {1, 'G', 0, {}, PcBuzzerRequestReceive},
      {0, 'G', 0, {}, PcBuzzerAnswerReceive},
      {1, 'X', 'x', {}, PcIdGetRequestReceive},
      {0, 'X', 'x', {}, PcIdGetAnswerReceive},
      {1, 'Z', 0, {}, -1},
      {0, 's', 0, {}, -1},
  };
  for (const Case& c : cases) {
    // The lead is printed as a number because a std::uint8_t would go out as a control character;
    // the kind stays a letter.
    EXPECT_EQ(FrameKindToEvent(Frame(c.lead, c.kind, c.sub, c.data)), c.event)
        << "lead " << int(c.lead) << " kind " << c.kind;
  }
}

TEST(MatrixTrace, TextsOfEventsAndPhases) {
  EXPECT_EQ(EventTraceText(HtInit), "HT Execute INIT Proc");
  EXPECT_EQ(EventTraceText(HtFileReceiveListSend), "HT Execute File Recive List Frame Send Proc");
  EXPECT_EQ(EventTraceText(PcTransferAnswerReceive), "PC Execute Transffer Answer Frame Receive");
  EXPECT_EQ(EventTraceText(PcEndKeyStopReceive), "PC Execute End Indication (Key STOP) Frame Receive");
  // Command texts are assembled from parts, so the samples from here on cover all four kinds of
  // event and several commands.
  EXPECT_EQ(EventTraceText(ApFileAppendRequestSend), "AP Execute File Append Request Frame Send");
  EXPECT_EQ(EventTraceText(ApMakeDirectoryAnswerSend), "AP Execute Make Dircetory Answer Frame Send");
  EXPECT_EQ(EventTraceText(PcDiskInformationAnswerReceive), "PC Execute Disk Information Answer Frame Receive");
  EXPECT_EQ(EventTraceText(PcSystemInformationRequestReceive),
            "PC Execute System Information Request Frame Receive");
  EXPECT_EQ(EventTraceText(PcIdGetAnswerReceive), "PC Execute ID Get Answer Frame Receive");
  // These events are valid but have no text, which must stay distinct from the out-of-range text
  // below.
  for (int e : {HtClose, HtEndNormalSend, HtEndKeyStopSend, HtEndProtocolErrSend, HtEndFileErrSend,
                HtEndOtherErrSend}) {
    EXPECT_EQ(EventTraceText(e), "") << e;
  }
  EXPECT_EQ(EventTraceText(68), "No Entry Event Code");
  EXPECT_EQ(EventTraceText(-1), "No Entry Event Code");
  EXPECT_EQ(PhaseTraceText(DataLinkPhase), "Data Link Phase");
  EXPECT_EQ(PhaseTraceText(CommandAnswerPhase), "Command Answer Phase");
  EXPECT_EQ(PhaseTraceText(7), "No Entry Phase Code");
}

// Only its address is compared; no test here calls it, so the 42 is never seen.
int Named(Engine&) { return 42; }

TEST(PhaseEventMatrix, NamedCellsAndRejecters) {
  EventHandlers handlers{};
  // With a handler for every event, a rejecter in a cell comes from the phase alone, except for
  // HtFileReceive below.
  handlers.fill(&Named);
  handlers[HtFileReceive] = nullptr;  // an event without a handler keeps the rejecter
  PhaseEventMatrix matrix(handlers);

  // A few named cells, including the two command events outside the phase rule.
  EXPECT_EQ(matrix.Cell(DataLinkPhase, HtInit), &Named);
  EXPECT_EQ(matrix.Cell(FileDataSendPhase, HtWaitCommand), &Named);
  EXPECT_EQ(matrix.Cell(CommandAnswerPhase, HtEndKeyStopSend), &Named);
  EXPECT_EQ(matrix.Cell(FileDataReceivePhase, ApFileAppendAnswerSend), &Named);
  EXPECT_EQ(matrix.Cell(FileDataSendPhase, PcFileAppendAnswerReceive), &Named);
  EXPECT_EQ(matrix.Cell(CommandAnswerPhase, PcBuzzerAnswerReceive), &Named);
  EXPECT_EQ(matrix.Cell(WaitEventPhase, PcBuzzerRequestReceive), &Named);
  for (int phase = 0; phase < kPhaseCount; ++phase) EXPECT_EQ(matrix.Cell(phase, HtClose), &Named);

  // Cells the protocol does not name.
  EXPECT_EQ(matrix.Cell(DataLinkPhase, HtEndKeyStopSend), &RejectLocalEvent);
  EXPECT_EQ(matrix.Cell(FileDataSendPhase, HtEndNormalSend), &RejectLocalEvent);
  EXPECT_EQ(matrix.Cell(WaitEventPhase, ApBuzzerAnswerSend), &RejectLocalEvent);
  // Phase 3 is named for HtFileReceive, so this rejecter comes from the null handler.
  EXPECT_EQ(matrix.Cell(FileInformationReceivePhase, HtFileReceive), &RejectLocalEvent);
  // Two received frames that get the local rejecter in phase 1; in phase 6 the same file data
  // frame gets the other one.
  EXPECT_EQ(matrix.Cell(WaitEventPhase, PcFileInformationReceive), &RejectLocalEvent);
  EXPECT_EQ(matrix.Cell(WaitEventPhase, PcFileDataReceive), &RejectLocalEvent);
  EXPECT_EQ(matrix.Cell(CommandAnswerPhase, PcFileDataReceive), &RejectReceivedFrame);
  EXPECT_EQ(matrix.Cell(WaitEventPhase, PcTransferAnswerReceive), &Named);
  EXPECT_EQ(matrix.Cell(FileInformationReceivePhase, PcTransferAnswerReceive), &RejectReceivedFrame);
  EXPECT_EQ(matrix.Cell(CommandAnswerPhase, PcBuzzerRequestReceive), &RejectReceivedFrame);
  EXPECT_EQ(matrix.Cell(DataLinkPhase, PcEndKeyStopReceive), &RejectReceivedFrame);
  EXPECT_EQ(matrix.Cell(FileDataSendPhase, PcEndNormalReceive), &RejectReceivedFrame);
  EXPECT_EQ(matrix.Cell(kPhaseCount, HtInit), &RejectLocalEvent);
  EXPECT_EQ(matrix.Cell(0, kEventCount), &RejectLocalEvent);

  // Every cell that the protocol names.
  int named = 0;
  for (int phase = 0; phase < kPhaseCount; ++phase) {
    for (int event = 0; event < kEventCount; ++event) named += PhaseEventMatrix::IsNamedCell(phase, event);
  }
  // Events 0 to 27 give 74 cells, the forty command events one each, and the two append answers
  // one more each. A change to NamedPhases that adds or removes a cell has to change this number.
  EXPECT_EQ(named, 116);
}

TEST(PhaseEventMatrix, RejectersRecordTheLastCellAndThePeerFlag) {
  // Value-initialized to null, so every cell of this matrix holds a rejecter.
  EventHandlers none{};
  PhaseEventMatrix matrix(none);
  StatusLog log;
  TestTimerFlags flags;
  Engine engine(matrix, log, flags);

  // The cell is called without RunMatrix, so phase and event are set by hand; the rejecters read
  // them from the engine.
  engine.phase = FileDataSendPhase;
  engine.event = HtEndNormalSend;
  EXPECT_EQ(matrix.Cell(engine.phase, engine.event)(engine), -1);
  EXPECT_EQ(engine.end_status.Value(), 0x0F00);
  EXPECT_FALSE(engine.end_status.peer);
  EXPECT_EQ(engine.last_phase, FileDataSendPhase);
  EXPECT_EQ(engine.last_event, HtEndNormalSend);

  // The status of the first rejection has not been cleared, so the peer flag has to turn from
  // false to true while the value stays 0x0F00.
  engine.phase = CommandAnswerPhase;
  engine.event = PcTransInformationReceive;
  EXPECT_EQ(matrix.Cell(engine.phase, engine.event)(engine), -1);
  EXPECT_EQ(engine.end_status.Value(), 0x0F00);
  EXPECT_TRUE(engine.end_status.peer);
  EXPECT_EQ(engine.last_event, PcTransInformationReceive);
}

}  // namespace
}  // namespace kirp
