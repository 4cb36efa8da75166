// Appending a file to the peer's file, and the peer's append to a file here.
#include <array>

#include "ce/file.h"
#include "kirp/engine_handlers.h"
#include "kirp/engine_operations.h"
#include "kirp/file_access.h"
#include "kirp/status_display.h"
#include "kirp/working_copy.h"
#include "operation.h"

namespace kirp {

// Two runs of the matrix: the first sends the request and must succeed before the second sends the
// file's data. The transfer kind set before the first run holds for both, and progress counts
// start from zero. The checks work on copies of the names.
int SendAppend(Engine& e, std::string_view local_file, std::string_view peer_file) {
  operation::Begin(e);
  std::string local(local_file);
  std::string peer(peer_file);
  if (MakeTempName(kTempNameCheckLocalFile, local) != 0 || MakeTempName(kTempNameCheckFile, peer) != 0) {
    return operation::Refuse(e);
  }
  ce::DWORD attributes = 0;
  FileInfoRecord record;
  if (GetAttributes(local, &attributes) != 0 || (attributes & ce::FILE_ATTRIBUTE_DIRECTORY) ||
      FindFileDate(0, local, &record) != 0) {
    return operation::Refuse(e);
  }
  // The record keeps the local file's size and date but carries the peer's name for the file to
  // append to.
  record.name = peer;
  const std::size_t length = PackFileInfo(record, e.args.data);
  if (length == 0) return operation::Refuse(e);
  e.args.length = length;

  e.last_sent_name = local;
  e.file_size = record.size;
  e.total_bytes = record.size;
  e.file_bytes = 0;
  e.transfer_bytes = 0;
  e.transfer_kind = kTransferAppendToPeer;
  ReportProgress(e, kProgressFileStarts, local);
  if (operation::DoneOrFailed(e, operation::Run(e, ApFileAppendRequestSend)) != 0) return -1;
  return operation::DoneOrFailed(e, operation::Run(e, HtFileSending));
}

// The answer event runs twice, before the data and after it, and append_state tells the handlers
// which of the two is meant. The target stays untouched until all the data has come into the
// working copy.
int ReceiveAppend(Engine& e, std::string& target) {
  operation::Begin(e);
  std::string checked = target;
  if (MakeTempName(kTempNameCheckFile, checked) != 0) return operation::Refuse(e);
  ce::DWORD attributes = 0;
  // A target that does not exist passes this check.
  if (GetAttributes(target, &attributes) == 0 && (attributes & ce::FILE_ATTRIBUTE_READONLY)) {
    e.end_status.Set(kStatusWriteProtected);
    return -1;
  }
  // The appended data goes to a working copy of its own beside the target.
  const auto working = MakeWorkingFile(target, WorkingCopyKind::kAppend);
  if (!working) {
    e.end_status.Set(FileErrorStatus(LastError()));
    e.last_file_operation = LastFileOperation::kWriteReceived;
    return -1;
  }
  const std::string original = target;
  target = *working;
  e.last_received_name = *working;
  e.receive_path = *working;
  e.transfer_kind = kTransferAppendFromPeer;
  ReportProgress(e, kProgressFileStarts, original);

  e.append_state = kAppendNone;
  int result = operation::DoneOrFailed(e, operation::Run(e, ApFileAppendAnswerSend));
  bool moved = false;
  if (result == 0) {
    e.append_state = kAppendReceiving;
    result = operation::DoneOrFailed(e, operation::Run(e, HtFileReceive));
    // The working copy must be closed before its contents are appended to the target.
    CloseEngineFiles(e);
    if (result == 0) {
      ce::DWORD ignored = 0;
      // Asked before the append, because afterwards the target exists either way. If it was
      // missing, the working copy itself has become the target and must not be deleted below.
      const bool target_there = GetAttributes(original, &ignored) == 0;
      result = AppendWorkingCopy(e, *working, original);
      moved = result == 0 && !target_there;
    }
    if (result == 0) {
      e.append_state = kAppendAnswering;
      result = operation::DoneOrFailed(e, operation::Run(e, ApFileAppendAnswerSend));
    }
  }
  if (!moved) DeleteWorkingCopy(*working);
  e.receive_path.clear();
  e.append_state = kAppendNone;
  return result == 0 ? 0 : -1;
}

}  // namespace kirp
