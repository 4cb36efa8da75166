// The frames received from the peer: transfer answers, requests of every
// kind, and the end of a session. Each handler starts with nothing more to
// read; a refused frame leaves the phase as it was.
#include <algorithm>
#include <cstring>

#include "handlers.h"
#include "kirp/command_code.h"
#include "kirp/engine_handlers.h"
#include "kirp/records.h"
#include "kirp/status_display.h"
#include "kirp/working_copy.h"

namespace kirp::handlers {

namespace {

// The span points into the current frame and copies nothing, so it must be used before that frame
// is replaced. received_length counts the data alone, without header or check.
std::span<const std::uint8_t> FrameData(const Engine& e) {
  return std::span(e.current_frame + kFrameHeaderSize, e.received_length);
}

// Hands the whole frame (header, data and check) to the caller who waits for
// a request. Nobody waits while an operation other than a wait runs: the
// request was not expected there.
int CopyToCaller(Engine& e) {
  const std::size_t size = e.received_length + kFrameOverhead;
  // Tested before the size, since an empty buffer would otherwise be reported as too small instead
  // of as a request nobody waits for.
  if (e.args.receive_buffer.empty()) return Fail(e, EsProtocol, kProtoNotExpected);
  if (e.args.receive_buffer.size() < size) return Fail(e, EsParameter, kParamBufferTooSmall);
  std::memcpy(e.args.receive_buffer.data(), e.current_frame, size);
  return 0;
}

// An idle notice counts as a wait because IdleNoticeSend also leaves the engine reading for a
// request.
bool AfterWait(const Engine& e) { return e.last_event == HtWaitCommand || e.last_event == HtIdleNoticeSend; }

// Copies what fits of `data` into `out` and clears the rest of it.
void CopyAnswer(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
  // With 10 bytes for a 16-byte buffer, 10 are copied and 6 cleared; with 20 bytes, the last 4 are
  // dropped without an error.
  const std::size_t n = std::min(data.size(), out.size());
  std::copy_n(data.begin(), n, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), std::uint8_t{0});
}

}  // namespace

int TransferAnswerReceive(Engine& e) {
  e.receive_mode = kReceiveNothing;
  switch (e.current_frame[2]) {
    case kSubFileData:
      // An answer before the file's last frame accepts the file all the same.
      if (!e.send_entry_counted) {
        // FileSending counts the file itself when it prepares the last frame and sets
        // send_entry_counted, so this runs only for an early answer and no file is counted twice.
        ++e.entries_done;
        e.send_entry_counted = true;
      }
      // With 3 entries, 2 done leads to the next file information, and 3 done leads back to
      // waiting.
      e.phase = e.entries_done < e.entry_count ? FileInformationSendPhase : WaitEventPhase;
      return 0;
    case kSubFileInfo:
      if (e.sent_entry_kind == 1) {
        e.phase = FileDataSendPhase;
      } else if (e.sent_entry_kind == 2) {
        // A folder has no data: its entry is done with its answer.
        ++e.entries_done;
        e.phase = e.entries_done < e.entry_count ? FileInformationSendPhase : WaitEventPhase;
      } else {
        e.phase = WaitEventPhase;
      }
      return 0;
    case kSubTransInfo:
      // This answer fits only directly after the transfer information was sent; at another time it
      // would restart the file sequence.
      if (e.last_event != HtTransInformationSend) return Fail(e, EsProtocol, kProtoNotExpected);
      e.phase = FileInformationSendPhase;
      return 0;
    default:
      return Fail(e, EsProtocol, kProtoBadTransferAnswer);
  }
}

int TransInformationReceive(Engine& e) {
  e.receive_mode = kReceiveNothing;
  if (!AfterWait(e)) return Fail(e, EsProtocol, kProtoNotExpected);
  const TransInfoRecord record = *UnpackTransInfo(FrameData(e));
  e.entry_count = record.file_count;
  e.total_bytes = record.total_bytes;
  e.overwrite = record.overwrite;
  e.entries_done = 0;
  // The flag may only be 0 or 1; WriteProtected later lets a read-only target be replaced only
  // when it is 1.
  if (record.overwrite > 1) return Fail(e, EsProtocol, kProtoDataNotValid);
  if (CopyToCaller(e) != 0) return -1;
  // Both counters are cleared before the report, so the display starts the new transfer at zero
  // against its new total.
  e.file_bytes = 0;
  e.transfer_bytes = 0;
  ReportProgress(e, kProgressTransferStarts, {});
  return kCommandTransInformation;
}

int FileInformationReceive(Engine& e) {
  e.receive_mode = kReceiveNothing;
  FileInfoRecord record = *UnpackFileInfo(FrameData(e));
  // The name check works on a copy, which keeps the record's own name as it was received.
  std::string name = record.name;
  // The length is tested first, so MakeTempName is called only with names below the limit.
  if (name.size() >= kTempNamePathLimit || MakeTempName(kTempNameCheckFile, name) != 0) {
    return Fail(e, EsProtocol, kProtoDataNotValid);
  }
  if (CopyToCaller(e) != 0) return -1;
  const bool append = e.event == PcFileAppendRequestReceive;
  // Stored only once the caller has the frame, so a refused one leaves the previous file's record
  // in place.
  e.received_info = std::move(record);
  // The sender sets its sequence to 255 and adds one before each frame, so the first data frame of
  // a file carries 0.
  e.expected_sequence = 0;
  e.file_size = e.received_info.size;
  e.file_bytes = 0;
  // An append is a command that this side must answer next. Plain file information leaves the
  // phase to the handlers that follow.
  if (append) {
    e.phase = CommandAnswerPhase;
    return kCommandFileAppendRequest;
  }
  return kCommandFileInformation;
}

int FileReceiveListReceive(Engine& e) {
  e.receive_mode = kReceiveNothing;
  if (!AfterWait(e)) return Fail(e, EsProtocol, kProtoNotExpected);
  if (CopyToCaller(e) != 0) return -1;
  return kCommandFileReceiveList;
}

int IdleNoticeReceive(Engine& e) {
  e.receive_mode = kReceiveNothing;
  if (e.last_event != HtWaitCommand) return Fail(e, EsProtocol, kProtoNotExpected);
  // Only a notice with text needs the caller's buffer; a plain notice is reported even when no
  // buffer was given.
  if (e.current_frame[2] == kSubIdleText && CopyToCaller(e) != 0) return -1;
  return kCommandIdleNotice;
}

int EndIndicationReceive(Engine& e) {
  e.receive_mode = kReceiveNothing;
  const auto data = FrameData(e);
  // The detail comes first in the data and the class second, the reverse of the argument order.
  e.SetEndStatus(data[1], data[0], /*peer=*/true);
  return kCommandEndIndication;
}

// Append is answered twice, once for its file information and once for its data, so its case moves
// the phase itself and returns early. Every other accepted answer completes its command and ends
// in WaitEventPhase.
int AnswerReceive(Engine& e) {
  e.receive_mode = kReceiveNothing;
  const auto data = FrameData(e);
  switch (e.current_frame[1]) {
    case kKindAppend: {
      const std::uint8_t sub = e.current_frame[2];
      // The phase tells which of the two answers is due: CommandAnswerPhase takes the first and
      // FileDataSendPhase the second. A known sub-code in the wrong phase is reported as not
      // expected, an unknown one as a bad answer.
      if (sub == kSubFileInfo && e.phase == CommandAnswerPhase) {
        e.phase = FileDataSendPhase;
      } else if (sub == kSubFileData && e.phase == FileDataSendPhase) {
        e.phase = WaitEventPhase;
      } else if (sub == kSubFileInfo || sub == kSubFileData) {
        return Fail(e, EsProtocol, kProtoNotExpected);
      } else {
        return Fail(e, EsProtocol, kProtoBadTransferAnswer);
      }
      return 0;
    }
    case kKindDiskInformation:
      CopyAnswer(data, e.args.disk_info_answer);
      break;
    case kKindTimeGet:
      if (e.args.time_answer != nullptr) *e.args.time_answer = *UnpackTime(data);
      break;
    case kKindFileInfoGet:
      CopyAnswer(data, e.args.file_info_answer);
      break;
    case kKindIdGet:
      // This is the full received length, which can exceed what fits in id_answer, so the caller
      // can notice a shortened copy.
      if (e.args.id_answer_length != nullptr) *e.args.id_answer_length = e.received_length;
      CopyAnswer(data, e.args.id_answer);
      break;
    case kKindDelete:
    case kKindBuzzer:
    case kKindMakeDirectory:
    case kKindMove:
    case kKindDisplayData:
    case kKindTimeSet:
    case kKindFileInfoSet:
      // These answers hand no data to the caller; their arrival only ends the command.
      break;
    default:
      return Fail(e, EsProtocol, kProtoUnknownKind);
  }
  e.phase = WaitEventPhase;
  return 0;
}

// The kind is turned into a command code before the copy, so an unknown kind is refused without
// touching the caller's buffer.
int RequestReceive(Engine& e) {
  e.receive_mode = kReceiveNothing;
  int code = 0;
  switch (e.current_frame[1]) {
    case kKindDelete: code = kCommandFileDeleteRequest; break;
    case kKindMove: code = kCommandFileMoveRequest; break;
    case kKindMakeDirectory: code = kCommandMakeDirectoryRequest; break;
    case kKindFileInfoGet: code = kCommandFileInfoGetRequest; break;
    case kKindFileInfoSet: code = kCommandFileInfoSetRequest; break;
    case kKindDiskInformation: code = kCommandDiskInformationRequest; break;
    case kKindTimeSet: code = kCommandSystemTimeSetRequest; break;
    case kKindTimeGet: code = kCommandSystemTimeGetRequest; break;
    case kKindDisplayData: code = kCommandDisplayDataRequest; break;
    case kKindBuzzer: code = kCommandBuzzerRequest; break;
    case kKindIdGet: code = kCommandIdGetRequest; break;
    default: return Fail(e, EsProtocol, kProtoUnknownKind);
  }
  if (CopyToCaller(e) != 0) return -1;
  // Set only after the copy succeeded: the caller can answer only a request it has received.
  e.phase = CommandAnswerPhase;
  return code;
}

}  // namespace kirp::handlers
