// One file out as FileData frames of up to 3062 file bytes, and the reading
// of the file being sent.
#include "ce/file.h"
#include "handlers.h"
#include "kirp/byte_order.h"
#include "kirp/engine_handlers.h"
#include "kirp/file_access.h"
#include "kirp/status_display.h"

namespace kirp {

int ReadSendData(Engine& e, std::uint8_t* buffer, std::size_t* count) {
  *count = 0;
  if (!e.file_open) {
    e.send_offset = 0;
    if (OpenExisting(e.last_sent_name, ce::GENERIC_READ, &e.send_file) != 0) {
      e.send_file = nullptr;
      return handlers::FailFile(e, LastFileOperation::kReadSent);
    }
    e.file_open = true;
  }
  ce::DWORD read = 0;
  if ((e.send_offset != 0 && SeekFile(e.send_file, static_cast<ce::LONG>(e.send_offset), ce::FILE_BEGIN) < 0) ||
      ReadBytes(e.send_file, buffer, static_cast<ce::DWORD>(kFileBytesPerFrame), &read) != 0) {
    const std::uint32_t error = LastError();
    handlers::CloseSendFile(e);
    return handlers::FailFile(e, LastFileOperation::kReadSent, error);
  }
  e.send_offset += read;
  *count = read;
  return read == kFileBytesPerFrame && e.send_offset < e.file_size ? 1 : 0;
}

namespace handlers {

int FileSending(Engine& e) {
  e.file_open = false;
  // Every file starts its sequence afresh, also after a file that the peer
  // answered before its last frame.
  e.send_sequence = 255;
  e.send_entry_counted = false;
  const std::uint8_t kind = e.last_event == ApFileAppendRequestSend ? kKindAppend : kKindTransfer;
  std::uint8_t* frame = e.file_data.data();
  int result = 0;
  for (;;) {
    e.file_data.fill(0);
    frame[0] = kLeadRequest;
    frame[1] = kind;
    frame[2] = kSubFileData;
    std::size_t count = 0;
    const int more = ReadSendData(e, frame + kFrameHeaderSize + 1, &count);
    if (more < 0) {
      result = -1;
      break;
    }
    const std::size_t length = count + kFileDataRecordOverhead;
    PutU16(frame + 3, static_cast<std::uint16_t>(length));
    e.send_sequence = static_cast<std::uint8_t>(e.send_sequence + 1);
    frame[kFrameHeaderSize] = e.send_sequence;
    frame[kFrameHeaderSize + 1 + count] = more == 1 ? kMarkerMore : kMarkerLast;
    if (more == 0) {
      ++e.entries_done;
      e.send_entry_counted = true;
      e.send_sequence = 255;
    }
    PutU16(frame + kFrameHeaderSize + length, FrameCheckSum(frame, kFrameHeaderSize + length));
    if (e.TransportSend(length + kFrameOverhead, frame) != 0) {
      result = -1;
      break;
    }
    e.receive_mode = kReceiveAnswer;
    e.phase = FileDataSendPhase;
    const bool peer_speaks = e.Link() != nullptr && e.Link()->InputPending() != 0;
    e.file_bytes += static_cast<std::uint32_t>(count);
    ReportProgress(e, kProgressBytes, e.last_sent_name);
    if (more == 0) break;
    if (peer_speaks) {
      // The peer has something to say before the file is out: read it next.
      e.receive_mode = kReceiveRequest;
      break;
    }
  }
  CloseSendFile(e);
  if (result != 0) return -1;
  e.transfer_bytes += e.file_bytes;
  e.file_bytes = 0;
  return 0;
}

}  // namespace handlers
}  // namespace kirp
