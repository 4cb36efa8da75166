// Sending and receiving files, the end of a session, and the waits for the
// peer's requests.
#include "ce/file.h"
#include "kirp/engine_handlers.h"
#include "kirp/engine_operations.h"
#include "kirp/file_access.h"
#include "kirp/status_display.h"
#include "kirp/working_copy.h"
#include "operation.h"

namespace kirp {

namespace {

constexpr std::size_t kTransferRecordMax = 64000;
constexpr std::size_t kNameLimit = 256;  // names of fewer bytes
constexpr std::size_t kIdleTextMax = 255;

bool UsableName(std::string_view name) { return !name.empty() && name.size() < kNameLimit; }

}  // namespace

int SendTransferInfo(Engine& e, int kind, std::span<const std::uint8_t> record) {
  operation::Begin(e);
  if (kind < 0 || kind > 2 || record.empty() || record.size() > kTransferRecordMax) return operation::Refuse(e);
  if (kind == 0) {
    const auto info = UnpackTransInfo(record);
    if (!info) return operation::Refuse(e);
    e.entry_count = info->file_count;
    e.total_bytes = info->total_bytes;
    e.overwrite = info->overwrite;
    e.entries_done = 0;
    e.file_bytes = 0;
    e.transfer_bytes = 0;
  } else {
    const auto info = UnpackFileInfo(record);
    if (!info || !operation::SetRecordWithNul(e, record)) return operation::Refuse(e);
    e.file_size = info->size;
    e.file_bytes = 0;
  }
  e.sent_entry_kind = kind;
  e.transfer_kind = kTransferSending;
  if (kind == 0) ReportProgress(e, kProgressTransferStarts, {});
  return operation::DoneOrFailed(e, operation::Run(e, kind == 0 ? HtTransInformationSend : HtFileInformationSend));
}

int SendAnswer(Engine& e, int kind) {
  operation::Begin(e);
  if (kind < 0 || kind > 3) return operation::Refuse(e);
  e.answer_kind = kind;
  e.transfer_kind = kTransferReceiving;
  constexpr int kEvents[] = {HtTransInformationAnswerSend, HtFileInformationAnswerSend, HtFileInformationAnswerSend,
                             HtFileDataAnswerSend};
  return operation::Run(e, kEvents[kind]);
}

int RequestFileList(Engine& e, int kind, std::string_view names) {
  operation::Begin(e);
  if ((kind != 1 && kind != 2) || names.empty() || !operation::SetText(e, names, 2)) return operation::Refuse(e);
  e.args.kind = kind;
  return operation::Run(e, HtFileReceiveListSend);
}

int SendFileData(Engine& e, std::string_view name) {
  operation::Begin(e);
  if (!UsableName(name)) return operation::Refuse(e);
  e.last_sent_name = std::string(name);
  if (e.transfer_kind != kTransferAppendToPeer) e.transfer_kind = kTransferSending;
  ReportProgress(e, kProgressFileStarts, e.last_sent_name);
  return operation::DoneOrFailed(e, operation::Run(e, HtFileSending));
}

int ReceiveFileData(Engine& e, std::string_view target, int mode) {
  operation::Begin(e);
  if (!UsableName(target) || mode < 0 || mode > 2) return operation::Refuse(e);
  e.last_received_name = std::string(target);
  if (mode == 1) e.overwrite = 0;
  if (mode == 2) e.overwrite = 1;
  if (e.transfer_kind != kTransferAppendFromPeer) e.transfer_kind = kTransferReceiving;
  ReportProgress(e, kProgressFileStarts, e.last_received_name);

  // The file that is there now stays in a backup copy until the new one is in.
  std::optional<std::string> backup;
  ce::DWORD attributes = 0;
  if (GetAttributes(target, &attributes) == 0) {
    backup = MakeBackupCopy(target);
    if (!backup) return operation::Refuse(e);
  }
  e.receive_target_touched = false;
  const int result = operation::DoneOrFailed(e, operation::Run(e, HtFileReceive));
  CloseEngineFiles(e);

  if (result == 0) {
    if (backup) DeleteWorkingCopy(*backup);
    return 0;
  }
  if (!e.receive_target_touched) {
    // The target was never opened: it is as it was.
    if (backup) DeleteWorkingCopy(*backup);
  } else if (RestoreOriginal(target, backup) != 0) {
    // The original cannot be put back (its backup, if any, stays).
    e.end_status.Set(FileErrorStatus(LastError()));
    e.last_file_operation = LastFileOperation::kWriteReceived;
  }
  return -1;
}

int SendEndIndication(Engine& e, std::uint8_t cls, std::uint8_t detail) {
  operation::Begin(e);
  e.args.end_class = cls;
  e.args.end_detail = detail;
  int event = HtEndOtherErrSend;
  switch (GroupOfClass(cls)) {
    case EndGroup::kNormal: event = HtEndNormalSend; break;
    case EndGroup::kKeyStop: event = HtEndKeyStopSend; break;
    case EndGroup::kProtocol: event = HtEndProtocolErrSend; break;
    case EndGroup::kFile: event = HtEndFileErrSend; break;
    case EndGroup::kOther: break;
  }
  return operation::Run(e, event);
}

int WaitCommand(Engine& e, int text_flag, std::string_view text, std::span<std::uint8_t> buffer) {
  operation::Begin(e);
  if ((text_flag != 0 && text_flag != 1) || buffer.empty()) return operation::Refuse(e);
  if (text_flag == 1) {
    if (text.size() > kIdleTextMax) return operation::Refuse(e);
    operation::SetText(e, text, 0);
    e.args.idle_text = !text.empty();
  }
  e.args.receive_buffer = buffer;
  return operation::Run(e, HtIdleNoticeSend);
}

int WaitFrame(Engine& e, std::span<std::uint8_t> buffer) {
  operation::Begin(e);
  if (buffer.empty()) return -1;
  e.args.receive_buffer = buffer;
  return operation::Run(e, HtWaitCommand);
}

}  // namespace kirp
