// Appending a received working copy to its target.
#include <array>

#include "ce/file.h"
#include "ce/last_error.h"
#include "handlers.h"
#include "kirp/engine_handlers.h"
#include "kirp/file_access.h"
#include "kirp/recovery_journal.h"
#include "kirp/working_copy.h"

namespace kirp {

namespace {

constexpr std::size_t kAppendPiece = 5000;

// Copies the working copy to the end of `target` (a copy of the real target)
// in pieces: 0, or the platform's error of the step that failed.
std::uint32_t CopyToEnd(std::string_view working_copy, std::string_view target) {
  ce::HANDLE out = nullptr;
  ce::HANDLE in = nullptr;
  if (OpenExisting(target, ce::GENERIC_READ | ce::GENERIC_WRITE, &out) != 0) return LastError();
  std::uint32_t error = 0;
  if (SeekFile(out, 0, ce::FILE_END) < 0 || OpenExisting(working_copy, ce::GENERIC_READ, &in) != 0) {
    error = LastError();
  }
  std::array<std::uint8_t, kAppendPiece> piece{};
  while (error == 0) {
    ce::DWORD read = 0;
    ce::DWORD written = 0;
    if (ReadBytes(in, piece.data(), static_cast<ce::DWORD>(piece.size()), &read) != 0 ||
        WriteBytes(out, piece.data(), read, &written) != 0 || written != read) {
      error = LastError();
      if (error == 0) error = ce::ERROR_DISK_FULL;
      break;
    }
    if (read < kAppendPiece) break;
  }
  if (in != nullptr && CloseFile(in) != 0 && error == 0) error = LastError();
  if (CloseFile(out) != 0 && error == 0) error = LastError();
  return error;
}

}  // namespace

int AppendWorkingCopy(Engine& e, std::string_view working_copy, std::string_view target) {
  ce::DWORD attributes = 0;
  if (GetAttributes(target, &attributes) != 0) {
    // Nothing to append to: the working copy becomes the target.
    if (MovePath(working_copy, target) != 0) return handlers::Fail(e, EsProtocol, kProtoAppendNotRenamed);
    if (RecoveryJournal* journal = RecoveryJournal::Active()) journal->Remove(working_copy);
    return 0;
  }
  // The target stays as it is until it is whole with the data behind it: the
  // data go to the end of a copy of it, which then takes its place in one step.
  const auto copy = MakeBackupCopy(target);
  if (!copy) return handlers::FailFile(e, LastFileOperation::kWriteReceived);
  SetAttributes(*copy, ce::FILE_ATTRIBUTE_NORMAL);
  std::uint32_t error = CopyToEnd(working_copy, *copy);
  if (error == 0 && (SetAttributes(*copy, attributes) != 0 || PutWorkingFileInPlace(*copy, target, attributes, InUseTarget::kRefuse) != 0)) {
    error = LastError();
    if (error == 0) error = ce::ERROR_GEN_FAILURE;
  }
  if (error == 0) return 0;
  DeleteWorkingCopy(*copy);
  return handlers::FailFile(e, LastFileOperation::kWriteReceived, error);
}

}  // namespace kirp
