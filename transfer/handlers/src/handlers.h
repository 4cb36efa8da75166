// The handlers of the engine's events, as the matrix table gathers them.
#pragma once
#include "kirp/engine.h"

namespace kirp::handlers {

// Link.
int LinkInit(Engine& e);
int LinkOpen(Engine& e);
int LinkClose(Engine& e);

// Requests and transfer frames this side sends.
int TransInformationSend(Engine& e);
int FileInformationSend(Engine& e);  // also the FileAppendRequest
int FileReceiveListSend(Engine& e);
int IdleNoticeSend(Engine& e);
int FileSending(Engine& e);
int EndIndicationSend(Engine& e);
int DeleteRequestSend(Engine& e);
int MoveRequestSend(Engine& e);
int MakeDirectoryRequestSend(Engine& e);
int FileInfoRequestSend(Engine& e);
int DiskInfoRequestSend(Engine& e);
int TimeRequestSend(Engine& e);
int DisplayRequestSend(Engine& e);
int BuzzerRequestSend(Engine& e);
int IdGetRequestSend(Engine& e);

// Answers this side sends.
int TransInformationAnswerSend(Engine& e);
int FileInformationAnswerSend(Engine& e);
int FileDataAnswerSend(Engine& e);
int AppendAnswerSend(Engine& e);
int PlainAnswerSend(Engine& e);  // delete, move, make folder, display, buzzer
int FileInfoAnswerSend(Engine& e);
int DiskInfoAnswerSend(Engine& e);
int TimeAnswerSend(Engine& e);
int IdGetAnswerSend(Engine& e);

// Reading modes.
int FileReceive(Engine& e);
int WaitCommand(Engine& e);

// Frames received.
int TransferAnswerReceive(Engine& e);
int TransInformationReceive(Engine& e);
int FileInformationReceive(Engine& e);  // also the FileAppendRequest
int FileDataReceive(Engine& e);
int FileReceiveListReceive(Engine& e);
int IdleNoticeReceive(Engine& e);
int EndIndicationReceive(Engine& e);
int AnswerReceive(Engine& e);   // the ten command answers
int RequestReceive(Engine& e);  // the nine command requests but the append

// Shared by the handlers.
// Records the current phase and event as the last ones.
inline void RecordLast(Engine& e) {
  e.last_phase = e.phase;
  e.last_event = e.event;
}
// Sets the end status and gives -1.
inline int Fail(Engine& e, std::uint8_t cls, std::uint8_t detail) {
  e.SetEndStatus(cls, detail);
  return -1;
}
// The file error of the platform's last error (with the kind of file step).
int FailFile(Engine& e, LastFileOperation operation);
int FailFile(Engine& e, LastFileOperation operation, std::uint32_t platform_error);
// Close the file being received / being sent, if open; the close of a
// received file can fail (its last bytes not written): -1 with the last error.
int CloseReceiveFile(Engine& e);
void CloseSendFile(Engine& e);

}  // namespace kirp::handlers
