// The protocol engine's state machine: a phase (row) and an event (column)
// select a handler in the PhaseEventMatrix. Events are the operations this
// side starts and the frames it receives; FrameKindToEvent maps a received
// frame to its event.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kirp {

class Engine;

// MatrixPhase.
enum MatrixPhase : int {
  DataLinkPhase = 0,
  WaitEventPhase = 1,
  FileInformationSendPhase = 2,
  FileInformationReceivePhase = 3,
  FileDataSendPhase = 4,
  FileDataReceivePhase = 5,
  CommandAnswerPhase = 6,
};
inline constexpr int kPhaseCount = 7;

// MatrixEvent.
enum MatrixEvent : int {
  HtInit = 0,
  HtOpen,
  HtClose,
  HtTransInformationSend,
  HtFileInformationSend,
  HtFileReceiveListSend,
  HtTransInformationAnswerSend,
  HtFileInformationAnswerSend,
  HtFileDataAnswerSend,
  HtFileSending,
  HtFileReceive,
  HtIdleNoticeSend,
  HtWaitCommand,
  HtEndNormalSend,
  HtEndKeyStopSend,
  HtEndProtocolErrSend,
  HtEndFileErrSend,
  HtEndOtherErrSend,
  PcTransferAnswerReceive,
  PcTransInformationReceive,
  PcFileInformationReceive,
  PcFileDataReceive,
  PcFileReceiveListReceive,
  PcIdleNoticeReceive,
  PcEndNormalReceive,
  PcEndKeyStopReceive,
  PcEndProtocolErrReceive,
  PcEndFileErrReceive,
  // Ten commands, four events each: request send, answer send, request
  // receive, answer receive.
  ApFileAppendRequestSend,
  ApFileAppendAnswerSend,
  PcFileAppendRequestReceive,
  PcFileAppendAnswerReceive,
  ApFileDeleteRequestSend,
  ApFileDeleteAnswerSend,
  PcFileDeleteRequestReceive,
  PcFileDeleteAnswerReceive,
  ApFileMoveRequestSend,
  ApFileMoveAnswerSend,
  PcFileMoveRequestReceive,
  PcFileMoveAnswerReceive,
  ApMakeDirectoryRequestSend,
  ApMakeDirectoryAnswerSend,
  PcMakeDirectoryRequestReceive,
  PcMakeDirectoryAnswerReceive,
  ApFileInformationRequestSend,
  ApFileInformationAnswerSend,
  PcFileInformationRequestReceive,
  PcFileInformationAnswerReceive,
  ApDiskInformationRequestSend,
  ApDiskInformationAnswerSend,
  PcDiskInformationRequestReceive,
  PcDiskInformationAnswerReceive,
  ApSystemInformationRequestSend,
  ApSystemInformationAnswerSend,
  PcSystemInformationRequestReceive,
  PcSystemInformationAnswerReceive,
  ApDisplayDataRequestSend,
  ApDisplayDataAnswerSend,
  PcDisplayDataRequestReceive,
  PcDisplayDataAnswerReceive,
  ApBuzzerRequestSend,
  ApBuzzerAnswerSend,
  PcBuzzerRequestReceive,
  PcBuzzerAnswerReceive,
  ApIdGetRequestSend,
  ApIdGetAnswerSend,
  PcIdGetRequestReceive,
  PcIdGetAnswerReceive,
};
inline constexpr int kEventCount = 68;
inline constexpr int kFirstCommandEvent = ApFileAppendRequestSend;

// True for the events that this side starts itself (the operations and the
// request-send and answer-send events of the commands); the others are frames
// received from the peer.
bool IsLocalEvent(int event);

// The texts that the trace writes into status log lines 4 and 5. Events with
// no text of their own give an empty text; an event or a phase out of range
// gives "No Entry Event Code" / "No Entry Phase Code".
std::string_view EventTraceText(int event);
std::string_view PhaseTraceText(int phase);

// The event of a received frame (header and data, `frame.size()` = 5 + length),
// or -1 when its kind is unknown.
int FrameKindToEvent(std::span<const std::uint8_t> frame);

// A handler: 0 done (go on as the ReceiveMode says), a positive CommandCode
// for the caller, or -1 failed with the EndStatus set.
using MatrixHandler = int (*)(Engine&);
// One handler per event; events may share a handler.
using EventHandlers = std::array<MatrixHandler, kEventCount>;

class PhaseEventMatrix {
 public:
  // Each cell that the protocol names for an event holds that event's handler;
  // every other cell (and a named cell whose event has no handler) holds one
  // of the two rejecters: RejectLocalEvent in the columns of local events and
  // in phase 1 of PcFileInformationReceive and PcFileDataReceive,
  // RejectReceivedFrame in the other columns of received frames.
  explicit PhaseEventMatrix(const EventHandlers& handlers);

  // The handler of a cell; out-of-range cells give RejectLocalEvent.
  MatrixHandler Cell(int phase, int event) const;

  // True when the protocol names a handler for the event in the phase.
  static bool IsNamedCell(int phase, int event);

 private:
  std::array<std::array<MatrixHandler, kEventCount>, kPhaseCount> cells_{};
};

// The two default handlers. Each records the phase and event as the last ones
// and fails with EndStatus 0x0F00; RejectReceivedFrame sets the peer flag,
// so that no EndIndication is sent back for the frame.
int RejectLocalEvent(Engine& engine);
int RejectReceivedFrame(Engine& engine);

}  // namespace kirp
