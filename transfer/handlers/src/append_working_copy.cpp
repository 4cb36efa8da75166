// Appending a received working copy to its target.
#include <array>

#include "ce/file.h"
#include "ce/last_error.h"
#include "handlers.h"
#include "kirp/engine_handlers.h"
#include "kirp/file_access.h"
#include "kirp/working_copy.h"

namespace kirp {

namespace {

constexpr std::size_t kAppendPiece = 5000;

// Copies the working copy to the end of the target in pieces: 0, or the
// platform's error of the step that failed.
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
    return 0;
  }
  const auto backup = MakeBackupCopy(target);
  if (!backup) return handlers::FailFile(e, LastFileOperation::kWriteReceived);
  const std::uint32_t error = CopyToEnd(working_copy, target);
  if (error == 0) {
    DeleteWorkingCopy(*backup);
    return 0;
  }
  // The target may be half appended: put the original back. When that cannot
  // be done the backup stays, as the one sound copy of the original.
  if (RestoreOriginal(target, *backup) != 0) return handlers::FailFile(e, LastFileOperation::kWriteReceived);
  return handlers::FailFile(e, LastFileOperation::kWriteReceived, error);
}

}  // namespace kirp
