// Sending and receiving files, the end of a session, and the waits for the
// peer's requests.
#include "ce/file.h"
#include "ce/last_error.h"
#include "kirp/engine_handlers.h"
#include "kirp/engine_operations.h"
#include "kirp/file_access.h"
#include "kirp/recovery_journal.h"
#include "kirp/status_display.h"
#include "kirp/working_copy.h"
#include "operation.h"

namespace kirp {

namespace {

constexpr std::size_t kTransferRecordMax = 64000;
constexpr std::size_t kNameLimit = 256;  // names of fewer bytes
constexpr std::size_t kIdleTextMax = 255;

bool UsableName(std::string_view name) { return !name.empty() && name.size() < kNameLimit; }

// The whole received file takes the target's place. A read-only target
// that the transfer may overwrite is made writable for the step (and given
// its attributes back if the step fails, or by the next run if this one is
// cut off before the file is in place).
int PutReceivedFileInPlace(Engine& e, std::string_view target) {
  ce::DWORD attributes = 0;
  const bool read_only = GetAttributes(target, &attributes) == 0 && (attributes & ce::FILE_ATTRIBUTE_READONLY);
  std::optional<ce::DWORD> before;
  if (read_only) {
    before = attributes;
    // In the journal before the target is touched, so that a run cut off
    // from here on gives it its read-only attribute back.
    ce::DWORD after = 0;
    RecoveryJournal* journal = RecoveryJournal::Active();
    if (journal && GetAttributes(e.receive_path, &after) == 0)
      journal->EnterReplacing(e.receive_path, target, before, after);
    SetAttributes(target, attributes & ~ce::FILE_ATTRIBUTE_READONLY);
  }
  if (PutWorkingFileInPlace(e.receive_path, target, before) == 0) return 0;
  const std::uint32_t error = LastError();
  if (read_only) SetAttributes(target, attributes);
  if (error == ce::ERROR_ACCESS_DENIED) {
    e.end_status.Set(kStatusWriteProtected);
    return -1;
  }
  e.end_status.Set(FileErrorStatus(error));
  e.last_file_operation = LastFileOperation::kWriteReceived;
  return -1;
}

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

  // The file that is there now stays as it is until the new one is whole:
  // the bytes go to a working file beside it, which then takes its place in
  // one step. A receive whose working file cannot be made is refused, as
  // when a backup of the target cannot be made.
  e.receive_path.clear();
  ce::DWORD attributes = 0;
  const bool target_there = GetAttributes(target, &attributes) == 0;
  if (target_there) {
    auto working = MakeWorkingFile(target, WorkingCopyKind::kBackup);
    if (!working) return operation::Refuse(e);
    e.receive_path = *working;
  }
  e.receive_target_attributes = target_there ? attributes : ce::INVALID_FILE_ATTRIBUTES;
  int result = operation::DoneOrFailed(e, operation::Run(e, HtFileReceive));
  e.receive_target_attributes.reset();
  CloseEngineFiles(e);
  if (result == 0 && PutReceivedFileInPlace(e, target) != 0) result = -1;
  if (result != 0 && !e.receive_path.empty()) DeleteWorkingCopy(e.receive_path);
  e.receive_path.clear();
  return result;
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
