/*
 * Runs a protocol operation as a loop over the matrix and turns the bytes from the link into the
 * next event. RunMatrix calls the handler for the current phase and event and then, as
 * receive_mode says, has ReadFrame fetch the frame that selects the next one. ReadFrame passes
 * ordinary frames to ReadBody and file data to ReadFileData or ReadLongFileData. A link has to be
 * set with SetLink first, and the end status stays until TakeEndStatus reads and clears it.
 */
#include "kirp/engine.h"

#include <algorithm>

#include "kirp/byte_order.h"
#include "kirp/records.h"

namespace kirp {

Engine::Engine(const PhaseEventMatrix& matrix, StatusLog& log, TransferFlags& flags)
    : matrix_(matrix), log_(log), flags_(flags) {}

// The link gets the addresses of the engine's flags, end status and settings. A null link is
// allowed and makes later sends and reads end in NoLink.
void Engine::SetLink(LinkTransport* link) {
  link_ = link;
  if (link_ != nullptr) link_->Bind(&flags_, &end_status, &link_settings);
}

std::uint16_t Engine::TakeEndStatus(bool* peer) {
  const std::uint16_t value = end_status.Value();
  if (peer != nullptr) *peer = end_status.peer;
  end_status.Clear();
  file_bytes = 0;
  transfer_bytes = 0;
  return value;
}

int Engine::TransportSend(std::size_t length, const std::uint8_t* buffer) {
  if (link_ == nullptr) return NoLink();
  return link_->Send(length, buffer);
}

int Engine::TransportReceive(std::uint8_t* buffer, std::size_t length) {
  if (link_ == nullptr) return NoLink();
  return link_->Receive(buffer, length);
}

int Engine::NoLink() {
  SetEndStatus(EsLink, kLinkCannotOpen);
  return -1;
}

int Engine::SendFrame(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub_code,
                      std::span<const std::uint8_t> data) {
  // The frame is built in the buffer that ReadBody also fills, so a handler has to take what it
  // needs from a frame received there before it answers. A size of 0 means that nothing could be
  // built, and nothing is sent.
  const std::size_t size = BuildFrame(frame, lead, kind, sub_code, data);
  if (size == 0) {
    SetEndStatus(EsParameter, kParamNotValid);
    return -1;
  }
  return TransportSend(size, frame.data());
}

void Engine::TraceMatrix(int trace_phase, int trace_event) {
  log_.Set(kLogMatrixEvent, EventTraceText(trace_event));
  log_.Set(kLogMatrixPhase, PhaseTraceText(trace_phase));
}

int Engine::VerifyCheck(const std::uint8_t* bytes, std::size_t count) {
  if (CheckWordSound(bytes, count)) return 0;
  SetEndStatus(EsProtocol, kProtoCheckWrong);
  return -1;
}

int Engine::RunMatrix() {
  for (;;) {
    TraceMatrix(phase, event);
    const int result = matrix_.Cell(phase, event)(*this);
    if (result != 0) {
      // An EndIndication that came while an answer was due fails the operation.
      if (phase == CommandAnswerPhase && result == 1) return -1;
      return result;
    }
    // ReadFrame replaces receive_mode with its outcome, so the handler of a received frame has to
    // set the mode again before it returns 0.
    if (receive_mode == kReceiveNothing) return 0;
    if (ReadFrame() != 0) return -1;
  }
}

int Engine::Refuse(std::uint8_t cls, std::uint8_t detail, int mode) {
  receive_mode = mode;
  SetEndStatus(cls, detail);
  return -1;
}

// Reads the next frame into the frame buffer (the file-data buffer for file
// data) and sets its event. Every read is timed: the receive wait for each
// byte of the lead search, the frame-body time for the header and for each
// piece of the rest, since the link stops timer 1 whenever a read returns.
int Engine::ReadFrame() {
  if (link_ == nullptr) return NoLink();
  const bool file_data_mode = receive_mode == kReceiveFileDataOrEnd;
  std::uint8_t lead = 0;
  for (;;) {
    link_->ArmTimeout(kTimeoutReceive);
    if (TransportReceive(&lead, 1) != 0) return -1;
    // Other bytes are dropped until a lead appears. While file data is due, an answer lead is
    // dropped too, so only a request can start a frame.
    if (lead == kLeadRequest || (!file_data_mode && lead == kLeadAnswer)) break;
  }

  std::uint8_t* buffer = file_data_mode ? file_data.data() : frame.data();
  std::fill_n(buffer, file_data_mode ? file_data.size() : frame.size(), std::uint8_t{0});
  buffer[0] = lead;
  link_->ArmTimeout(kTimeoutFrameBody);
  if (TransportReceive(buffer + 1, kFrameHeaderSize - 1) != 0) return -1;
  const FrameHeader header = ParseFrameHeader(buffer);
  // Kept before the new event is set, so these name the cell in force when the read began.
  last_phase = phase;
  last_event = event;

  if (IsFileDataFrame(header)) {
    if (header.length > kMaxFileDataFrameData) return Refuse(EsProtocol, kProtoFrameTooLong, kReadRefused);
    return ReadFileData(header);
  }
  if (header.length > kMaxFrameData) return Refuse(EsProtocol, kProtoFrameTooLong, kReadRefused);
  if (file_data_mode) {
    if (header.kind != kKindEndIndication) return Refuse(EsParameter, kParamWrongReceiveKind, kReadRefused);
    // The header went into the file-data buffer because the kind was not yet known. ReadBody
    // checks the word over the frame buffer, so the header has to move there first.
    frame.fill(0);
    std::copy_n(file_data.data(), kFrameHeaderSize, frame.data());
  }
  return ReadBody(header);
}

int Engine::ReadBody(const FrameHeader& header) {
  receive_mode = kReadBody;
  link_->ArmTimeout(kTimeoutFrameBody);
  // Two bytes more than the data are read for the check word: a length of 10 reads 12 bytes behind
  // the 5-byte header, and VerifyCheck gets a count of 15.
  if (TransportReceive(frame.data() + kFrameHeaderSize, header.length + 2u) != 0) return -1;
  if (VerifyCheck(frame.data(), kFrameHeaderSize + header.length) != 0) {
    receive_mode = kReadCheckWrong;
    return -1;
  }
  const int next = FrameKindToEvent(std::span(frame.data(), kFrameHeaderSize + header.length));
  if (next < 0) return Refuse(EsProtocol, kProtoUnknownKind, kReadRefused);
  if (header.length < MinimumDataLength(header.lead, header.kind, header.sub_code)) {
    return Refuse(EsProtocol, kProtoDataNotValid, kReadRefused);
  }
  // Set only after check word, kind and length have passed, so a refused frame leaves the former
  // event and current frame in place.
  current_frame = frame.data();
  received_length = header.length;
  event = next;
  return 0;
}

int Engine::ReadFileData(const FrameHeader& header) {
  const bool expected =
      receive_mode == kReceiveFileDataOrEnd &&
      (header.kind == kKindTransfer || (header.kind == kKindAppend && append_state == kAppendReceiving));
  if (!expected) return Refuse(EsProtocol, kProtoNotExpected, kReadRefused);
  if (header.length > kWholeFileDataLimit) return ReadLongFileData(header);

  link_->ArmTimeout(kTimeoutFrameBody);
  if (TransportReceive(file_data.data() + kFrameHeaderSize, header.length + 2u) != 0) return -1;
  if (VerifyCheck(file_data.data(), kFrameHeaderSize + header.length) != 0) {
    receive_mode = kReadCheckWrong;
    return -1;
  }
  // A record has at least its sequence number and its marker.
  if (header.length < kFileDataRecordOverhead) return Refuse(EsProtocol, kProtoDataNotValid, kReadRefused);
  // Both file-data paths give the same event; receive_mode tells whether the data still lies in
  // the buffer or has already been written.
  receive_mode = kReadFileDataWhole;
  current_frame = file_data.data();
  received_length = header.length;
  event = PcFileDataReceive;
  return 0;
}

// A file-data frame longer than the file-data buffer: its bytes go to the
// target piece by piece while the check word is summed; a wrong check fails
// the frame after its data has been written (the operation then puts the
// target back).
int Engine::ReadLongFileData(const FrameHeader& header) {
  std::uint8_t* buffer = file_data.data();
  // One byte is held back so that the marker always arrives with the tail. With a length of 10000
  // and a first piece of 4000 bytes, 3999 are data, 5999 remain, and the 3 tail bytes make 10002,
  // the length plus the check word.
  const std::size_t first = std::min<std::size_t>(header.length - 1u, kFileDataBufferSize - kFrameHeaderSize);
  link_->ArmTimeout(kTimeoutFrameBody);
  if (TransportReceive(buffer + kFrameHeaderSize, first) != 0) return -1;
  // Compared before the first write, so a frame out of sequence leaves the target untouched.
  if (buffer[kFrameHeaderSize] != expected_sequence) {
    return Refuse(EsProtocol, kProtoSequenceWrong, kReadRefused);
  }
  std::uint16_t sum = PlainSum(buffer, kFrameHeaderSize + first);
  std::size_t written = first - 1;
  if (WriteReceived(buffer + kFrameHeaderSize + 1, written) != 0) return -1;

  std::size_t remaining = header.length - kFileDataRecordOverhead - written;
  while (remaining > 0) {
    const std::size_t piece = std::min(remaining, kFileDataBufferSize);
    std::fill_n(buffer, kFileDataBufferSize, std::uint8_t{0});
    link_->ArmTimeout(kTimeoutFrameBody);
    if (TransportReceive(buffer, piece) != 0) return -1;
    sum = static_cast<std::uint16_t>(sum + PlainSum(buffer, piece));
    if (WriteReceived(buffer, piece) != 0) return -1;
    remaining -= piece;
  }

  std::uint8_t tail[3];
  link_->ArmTimeout(kTimeoutFrameBody);
  if (TransportReceive(tail, sizeof tail) != 0) return -1;
  // The 16-bit sum over header, data, marker and check word has to wrap to 0: bytes that add up to
  // 0x1234 need a check word of 0xEDCC.
  if (static_cast<std::uint16_t>(sum + tail[0] + GetU16(tail + 1)) != 0) {
    return Refuse(EsProtocol, kProtoCheckWrong, kReadCheckWrong);
  }
  long_frame_marker = tail[0];
  receive_mode = kReadFileDataLong;
  current_frame = file_data.data();
  received_length = header.length;
  event = PcFileDataReceive;
  return 0;
}

int Engine::WriteReceived(const std::uint8_t* bytes, std::size_t count) {
  if (write_received_data == nullptr) {
    SetEndStatus(EsParameter, kParamNotValid);
    return -1;
  }
  // Bytes are counted only after the callback has accepted them; when it fails, no status is added
  // here.
  if (write_received_data(*this, bytes, count) != 0) return -1;
  file_bytes += static_cast<std::uint32_t>(count);
  return 0;
}

}  // namespace kirp
