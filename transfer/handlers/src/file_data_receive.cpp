// File data coming in: each FileData frame written to the target, the file
// finished by its last frame, and the received file's date, time and
// attributes.
#include "ce/file.h"
#include "ce/last_error.h"
#include "handlers.h"
#include "kirp/dos_time.h"
#include "kirp/engine_handlers.h"
#include "kirp/file_access.h"
#include "kirp/status_display.h"
#include "kirp/working_copy.h"

namespace kirp {

namespace {

// A target that the received file may not replace: read-only without the
// transfer's overwrite flag, in ROM, or a folder.
bool WriteProtected(const Engine& e, ce::DWORD attributes) {
  if (attributes & (ce::FILE_ATTRIBUTE_DIRECTORY | ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE)) {
    return true;
  }
  return (attributes & ce::FILE_ATTRIBUTE_READONLY) && e.overwrite != 1;
}

// Opens the file that a file's first bytes go to. The target itself is not
// touched: the bytes go to a working file beside it (made now, and kept open
// from its making, when the receive did not make it), which takes the
// target's place when whole.
int OpenTarget(Engine& e) {
  const std::string& target = e.last_received_name;
  ce::DWORD attributes = ce::INVALID_FILE_ATTRIBUTES;
  if (e.receive_target_attributes) {
    attributes = *e.receive_target_attributes;
  } else if (GetAttributes(target, &attributes) != 0) {
    attributes = ce::INVALID_FILE_ATTRIBUTES;
  }
  if (attributes != ce::INVALID_FILE_ATTRIBUTES && WriteProtected(e, attributes)) {
    e.end_status.Set(kStatusWriteProtected);
    return -1;
  }
  ce::HANDLE handle = nullptr;
  if (e.receive_path.empty()) {
    const auto working = MakeWorkingFile(target, WorkingCopyKind::kBackup, &handle);
    if (!working) return handlers::FailFile(e, LastFileOperation::kWriteReceived);
    e.receive_path = *working;
  } else if (OpenExisting(e.receive_path, ce::GENERIC_WRITE, &handle) != 0) {
    // The working file that the receive made, new and empty.
    const std::uint32_t error = LastError();
    if (error == ce::ERROR_ACCESS_DENIED) {
      e.end_status.Set(kStatusWriteProtected);
      return -1;
    }
    return handlers::FailFile(e, LastFileOperation::kWriteReceived, error);
  }
  e.receive_file = handle;
  e.file_open = true;
  return 0;
}

bool ValidRecordTime(const TimeRecord& t) {
  return t.day >= 1 && t.day <= 31 && t.month >= 1 && t.month <= 12 && t.year >= 1980 && t.year <= 2107 &&
         t.second <= 59 && t.minute <= 59 && t.hour <= 23;
}

// The record's date and time, set through the file while it is open.
int DateReceivedFile(Engine& e) {
  const TimeRecord& t = e.received_info.time;
  if (!ValidRecordTime(t)) {
    ce::SetLastError(ce::ERROR_INVALID_PARAMETER);
    return -1;
  }
  const std::uint16_t date = DosDate(t.day, t.month, t.year);
  const std::uint16_t time = DosTime(t.second, t.minute, t.hour);
  return e.receive_file != nullptr ? SetOpenFileDate(e.receive_file, date, time)
                                   : SetFileDate(e.receive_path, date, time);
}

// The record's attributes. The working file was made with none set: a
// record that sets none leaves it as it is.
int SetReceivedAttributes(Engine& e, std::string_view path) {
  const ce::DWORD attributes = e.received_info.attributes;
  return attributes != 0 ? SetAttributes(path, attributes) : 0;
}

// The file's last frame is in: give it its time (through the file, still
// open: no second open), close it, count it, give it its attributes.
int FinishFile(Engine& e) {
  e.receive_mode = kReceiveNothing;
  const int dated = DateReceivedFile(e);
  const std::uint32_t date_error = LastError();
  if (handlers::CloseReceiveFile(e) != 0) return handlers::FailFile(e, LastFileOperation::kWriteReceived);
  ++e.entries_done;
  ReportProgress(e, kProgressBytes, e.last_received_name);
  e.transfer_bytes += e.file_bytes;
  e.file_bytes = 0;
  if (dated != 0) return handlers::FailFile(e, LastFileOperation::kSetReceivedTime, date_error);
  if (SetReceivedAttributes(e, e.receive_path) != 0) return handlers::FailFile(e, LastFileOperation::kSetReceivedTime);
  return 0;
}

}  // namespace

int WriteReceivedData(Engine& e, const std::uint8_t* bytes, std::size_t count) {
  if (!e.file_open && OpenTarget(e) != 0) return -1;
  ce::DWORD written = 0;
  if (WriteBytes(e.receive_file, bytes, static_cast<ce::DWORD>(count), &written) != 0 || written != count) {
    std::uint32_t error = LastError();
    if (error == ce::ERROR_SUCCESS) error = ce::ERROR_DISK_FULL;
    handlers::CloseReceiveFile(e);
    return handlers::FailFile(e, LastFileOperation::kWriteReceived, error);
  }
  return 0;
}

namespace handlers {

int FileDataReceive(Engine& e) {
  std::uint8_t marker = 0;
  if (e.receive_mode == kReadFileDataLong) {
    // Its bytes went to the file while it was read.
    ++e.expected_sequence;
    marker = e.long_frame_marker;
  } else {
    e.receive_mode = kReceiveNothing;
    const std::uint8_t* data = e.current_frame + kFrameHeaderSize;
    if (data[0] != e.expected_sequence) return Fail(e, EsProtocol, kProtoSequenceWrong);
    ++e.expected_sequence;
    const std::size_t count = e.received_length - kFileDataRecordOverhead;
    // Through the engine's writer, as the bytes of a long frame go.
    if (e.write_received_data == nullptr) return Fail(e, EsParameter, kParamNotValid);
    if (e.write_received_data(e, data + 1, count) != 0) return -1;
    e.file_bytes += static_cast<std::uint32_t>(count);
    marker = data[e.received_length - 1u];
  }
  if (marker != kMarkerMore) return FinishFile(e);
  e.receive_mode = kReceiveFileDataOrEnd;
  ReportProgress(e, kProgressBytes, e.last_received_name);
  return 0;
}

}  // namespace handlers
}  // namespace kirp
