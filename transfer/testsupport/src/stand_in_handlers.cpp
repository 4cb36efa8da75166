/*
 * Supplies two handler tables, indexed by event number, that steer the engine by setting its
 * receive mode and phase. Handlers return 0, -1 on failure, or a positive number for the caller.
 * The receiving handlers of the first table log their events, and file bytes are collected beside
 * them, in one process-wide record under a mutex. That record outlives a single test, so
 * ResetStandIns has to run before a test that compares it.
 */
#include "kirp/stand_in_handlers.h"

#include <mutex>

namespace kirp {

namespace {

struct Recorder {
  std::mutex lock;
  std::vector<std::uint8_t> written;
  std::vector<int> dispatched;
};
Recorder& TheRecord() {
  static Recorder record;
  return record;
}

int Record(Engine& e) {
  std::lock_guard g(TheRecord().lock);
  TheRecord().dispatched.push_back(e.event);
  return 0;
}

int SendBuzzerRequest(Engine& e) {
  // Mode and phase change only after a successful send; a failure leaves both as they were.
  if (e.SendFrame(kLeadRequest, kKindBuzzer, kSubNone, {}) != 0) return -1;
  e.receive_mode = kReceiveAnswer;
  e.phase = CommandAnswerPhase;
  return 0;
}

int AnswerReceived(Engine& e) {
  Record(e);
  e.receive_mode = kReceiveNothing;
  e.phase = WaitEventPhase;
  return 0;
}

int RequestReceived(Engine& e) {
  Record(e);
  e.receive_mode = kReceiveNothing;
  e.phase = CommandAnswerPhase;
  return e.event;
}

int WaitCommand(Engine& e) {
  e.receive_mode = kReceiveRequest;
  e.phase = WaitEventPhase;
  return 0;
}

int FileReceive(Engine& e) {
  e.receive_mode = kReceiveFileDataOrEnd;
  e.phase = FileDataReceivePhase;
  return 0;
}

int FileDataReceived(Engine& e) {
  Record(e);
  std::uint8_t marker = e.long_frame_marker;
  // Only a frame read whole is checked for its sequence number and written here; otherwise just
  // the engine's stored marker decides what comes next.
  if (e.receive_mode == kReadFileDataWhole) {
    const std::uint8_t* data = e.current_frame + kFrameHeaderSize;
    if (data[0] != e.expected_sequence) {
      e.SetEndStatus(EsProtocol, kProtoSequenceWrong);
      return -1;
    }
    // The data holds a sequence byte, the file bytes and a marker. With received_length 10,
    // data[1] to data[8] are written and data[9] is the marker. The length must be at least 2, or
    // the count would wrap.
    StandInWrite(e, data + 1, e.received_length - 2u);
    marker = data[e.received_length - 1u];
  }
  ++e.expected_sequence;
  if (marker == kMarkerMore) {
    e.receive_mode = kReceiveFileDataOrEnd;
    return 0;
  }
  e.receive_mode = kReceiveNothing;
  e.phase = FileInformationReceivePhase;
  return 0;
}

int EndReceived(Engine& e) {
  Record(e);
  // The second data byte is passed first and the first one second.
  e.SetEndStatus(e.current_frame[kFrameHeaderSize + 1], e.current_frame[kFrameHeaderSize], true);
  e.receive_mode = kReceiveNothing;
  return 1;
}

int IdleNoticeReceived(Engine& e) {
  Record(e);
  e.receive_mode = kReceiveNothing;
  return 8;
}

}  // namespace

EventHandlers StandInHandlers() {
  // Events not assigned below keep a null handler.
  EventHandlers h{};
  h[HtWaitCommand] = &WaitCommand;
  h[HtFileReceive] = &FileReceive;
  h[PcFileDataReceive] = &FileDataReceived;
  h[PcIdleNoticeReceive] = &IdleNoticeReceived;
  h[PcTransInformationReceive] = &RequestReceived;
  for (int e = PcEndNormalReceive; e <= PcEndFileErrReceive; ++e) h[e] = &EndReceived;
  h[ApBuzzerRequestSend] = &SendBuzzerRequest;
  // Command events come in groups of four, with the received request at offset 2 and the received
  // answer at offset 3. The range must hold whole groups, or e + 3 would pass the table's end.
  for (int e = kFirstCommandEvent; e < kEventCount; e += 4) {
    h[e + 2] = &RequestReceived;
    h[e + 3] = &AnswerReceived;
  }
  return h;
}

int StandInWrite(Engine&, const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard g(TheRecord().lock);
  TheRecord().written.insert(TheRecord().written.end(), bytes, bytes + count);
  return 0;
}

void ResetStandIns() {
  std::lock_guard g(TheRecord().lock);
  TheRecord().written.clear();
  TheRecord().dispatched.clear();
}

std::vector<int> StandInDispatched() {
  std::lock_guard g(TheRecord().lock);
  return TheRecord().dispatched;
}

std::vector<std::uint8_t> StandInWritten() {
  std::lock_guard g(TheRecord().lock);
  return TheRecord().written;
}

EventHandlers KeepReadingHandlers() {
  EventHandlers handlers{};
  // The unary plus turns the lambda into a plain function pointer. Filling comes first because the
  // two file data entries are replaced afterwards.
  handlers.fill(+[](Engine& e) {
    e.receive_mode = kReceiveRequest;
    return 0;
  });
  auto keep_reading_file_data = +[](Engine& e) {
    e.receive_mode = kReceiveFileDataOrEnd;
    ++e.expected_sequence;
    return 0;
  };
  handlers[PcFileDataReceive] = keep_reading_file_data;
  handlers[HtFileReceive] = keep_reading_file_data;
  return handlers;
}

}  // namespace kirp
