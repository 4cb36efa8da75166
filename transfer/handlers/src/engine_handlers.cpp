// The table of the engine's handlers, one per event.
#include "kirp/engine_handlers.h"

#include "handlers.h"

namespace kirp {

EventHandlers EngineHandlers() {
  using namespace handlers;
  // Value-initialised, so an event that gets no handler below keeps an empty entry rather than an
  // indeterminate one.
  EventHandlers h{};
  h[HtInit] = &LinkInit;
  h[HtOpen] = &LinkOpen;
  h[HtClose] = &LinkClose;
  h[HtTransInformationSend] = &TransInformationSend;
  h[HtFileInformationSend] = &FileInformationSend;
  h[HtFileReceiveListSend] = &FileReceiveListSend;
  h[HtTransInformationAnswerSend] = &TransInformationAnswerSend;
  h[HtFileInformationAnswerSend] = &FileInformationAnswerSend;
  h[HtFileDataAnswerSend] = &FileDataAnswerSend;
  h[HtFileSending] = &FileSending;
  h[HtFileReceive] = &FileReceive;
  h[HtIdleNoticeSend] = &IdleNoticeSend;
  h[HtWaitCommand] = &WaitCommand;
  // One handler serves the whole range, which relies on these events being consecutive in the
  // enum. The class and detail it sends come from e.args, not from the event number.
  for (int e = HtEndNormalSend; e <= HtEndOtherErrSend; ++e) h[e] = &EndIndicationSend;
  h[PcTransferAnswerReceive] = &TransferAnswerReceive;
  h[PcTransInformationReceive] = &TransInformationReceive;
  h[PcFileInformationReceive] = &FileInformationReceive;
  h[PcFileDataReceive] = &FileDataReceive;
  h[PcFileReceiveListReceive] = &FileReceiveListReceive;
  h[PcIdleNoticeReceive] = &IdleNoticeReceive;
  for (int e = PcEndNormalReceive; e <= PcEndFileErrReceive; ++e) h[e] = &EndIndicationReceive;

  // Append shares the file information handlers in both directions; they compare e.event with the
  // append events to choose the frame kind, the next phase and the command code.
  h[ApFileAppendRequestSend] = &FileInformationSend;
  h[ApFileAppendAnswerSend] = &AppendAnswerSend;
  h[PcFileAppendRequestReceive] = &FileInformationReceive;
  h[ApFileDeleteRequestSend] = &DeleteRequestSend;
  h[ApFileDeleteAnswerSend] = &PlainAnswerSend;
  h[ApFileMoveRequestSend] = &MoveRequestSend;
  h[ApFileMoveAnswerSend] = &PlainAnswerSend;
  h[ApMakeDirectoryRequestSend] = &MakeDirectoryRequestSend;
  h[ApMakeDirectoryAnswerSend] = &PlainAnswerSend;
  h[ApFileInformationRequestSend] = &FileInfoRequestSend;
  h[ApFileInformationAnswerSend] = &FileInfoAnswerSend;
  h[ApDiskInformationRequestSend] = &DiskInfoRequestSend;
  h[ApDiskInformationAnswerSend] = &DiskInfoAnswerSend;
  h[ApSystemInformationRequestSend] = &TimeRequestSend;
  h[ApSystemInformationAnswerSend] = &TimeAnswerSend;
  h[ApDisplayDataRequestSend] = &DisplayRequestSend;
  h[ApDisplayDataAnswerSend] = &PlainAnswerSend;
  h[ApBuzzerRequestSend] = &BuzzerRequestSend;
  h[ApBuzzerAnswerSend] = &PlainAnswerSend;
  h[ApIdGetRequestSend] = &IdGetRequestSend;
  h[ApIdGetAnswerSend] = &IdGetAnswerSend;
  // Each command owns four consecutive events, with the received request at offset 2 and the
  // received answer at offset 3. For the group that starts at kFirstCommandEvent + 4, the loop
  // fills + 6 and + 7. A new command must keep this layout.
  for (int e = kFirstCommandEvent; e < kEventCount; e += 4) {
    // The append group is left out because its received request already has
    // FileInformationReceive, and RequestReceive refuses the append kind. Its answer still goes to
    // AnswerReceive.
    if (e != ApFileAppendRequestSend) h[e + 2] = &RequestReceive;
    h[e + 3] = &AnswerReceive;
  }
  return h;
}

const PhaseEventMatrix& EngineMatrix() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls share the same table.
  static const PhaseEventMatrix matrix(EngineHandlers());
  return matrix;
}

}  // namespace kirp
