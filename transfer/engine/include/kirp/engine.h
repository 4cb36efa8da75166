// The protocol engine core: the engine's state, the matrix driver RunMatrix
// that reads, checks and dispatches frames, the end status, and the trace of
// the matrix into the status log. The handlers that send and digest frames
// and the engine operations that start them build on this.
//
// One engine serves a KIRP_MRL run, on its transfer thread only. Its state is
// public, as the handlers and operations share it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ce/handle.h"
#include "kirp/end_status.h"
#include "kirp/exit_code.h"
#include "kirp/frame.h"
#include "kirp/link_transport.h"
#include "kirp/matrix.h"
#include "kirp/operation_arguments.h"
#include "kirp/records.h"
#include "kirp/status_log.h"

namespace kirp {

class StatusDisplay;

// ReceiveMode: what RunMatrix reads after a handler has returned 0, and where
// the reading of a frame stands.
inline constexpr int kReceiveNothing = 0;
inline constexpr int kReceiveAnswer = 3;          // any frame, after a request was sent
inline constexpr int kReceiveFileDataOrEnd = 4;   // a FileData frame or an EndIndication
inline constexpr int kReceiveRequest = 5;         // any frame, while waiting for a request
inline constexpr int kReadBody = 13;              // a frame body was read
inline constexpr int kReadFileDataWhole = 14;     // a whole file-data frame is in the file-data buffer
inline constexpr int kReadFileDataLong = 15;      // a long file-data frame went to the file while it was read
inline constexpr int kReadCheckWrong = 98;
inline constexpr int kReadRefused = 99;           // length or kind refused

// The append state of ReceiveAppend.
inline constexpr int kAppendNone = 0;
inline constexpr int kAppendAnswering = 1;
inline constexpr int kAppendReceiving = 2;

struct EngineState {
  int phase = DataLinkPhase;
  int event = HtInit;
  int receive_mode = kReceiveNothing;
  int last_phase = DataLinkPhase;
  int last_event = HtInit;

  EndStatus end_status;

  // The frame buffer serves every frame but file data; the file-data buffer
  // serves file data. `current_frame` is the buffer that holds the frame just
  // read (its data starts at kFrameHeaderSize); `received_length` its length.
  std::array<std::uint8_t, kFrameBufferSize> frame{};
  std::array<std::uint8_t, kFileDataBufferSize> file_data{};
  std::uint8_t* current_frame = frame.data();
  std::uint16_t received_length = 0;
  // The marker of a long file-data frame, kept when it was read (mode 15).
  std::uint8_t long_frame_marker = 0;

  // 255 when the link opens and after each file's last frame, so that each
  // file's first frame carries 0.
  std::uint8_t send_sequence = 255;
  // Set to 0 by each received FileInformation; a long file-data frame is
  // checked against it while it is read.
  std::uint8_t expected_sequence = 0;

  bool file_open = false;
  std::uint32_t entries_done = 0;
  std::uint32_t entry_count = 0;
  std::uint32_t file_bytes = 0;      // of the current file; a long frame adds what it wrote
  std::uint32_t transfer_bytes = 0;  // of the transfer so far
  std::uint32_t file_size = 0;
  std::uint32_t total_bytes = 0;
  int transfer_kind = 0;
  int append_state = kAppendNone;
  std::uint8_t overwrite = 0;

  // The link records given to LinkOpen; the link reads its waits from here.
  LinkSettings link_settings;

  LastFileOperation last_file_operation = LastFileOperation::kNone;
  // The name given to the last send operation (the file being sent) and the
  // name that the last receive operation writes (the file being received).
  std::string last_sent_name;
  std::string last_received_name;

  // What the running operation gave its handlers.
  OperationArguments args;
  // The kind of the last SendTransferInfo (0 transfer, 1 file, 2 folder) and
  // of the last SendAnswer (0 't', 1 'i' file, 2 'i' folder, 3 'd').
  int sent_entry_kind = 0;
  int answer_kind = 0;
  // The record of the last FileInformation or FileAppendRequest received: the
  // received file gets its date, time and attributes.
  FileInfoRecord received_info;

  // Where the bytes of the file being received go: a working file beside
  // the target (last_received_name), which takes the target's place only
  // when it is whole; for an append, the working copy itself. Empty until
  // it is made (ReceiveFileData makes it at its first write when the target
  // is not there yet).
  std::string receive_path;
  // The target's attributes as the receive found them before the file came
  // (ce::INVALID_FILE_ATTRIBUTES: not there), so that its first bytes need
  // no second look; unset where no receive looked (an append).
  std::optional<ce::DWORD> receive_target_attributes;
  // The file being received and the file being sent, while open.
  ce::HANDLE receive_file = nullptr;
  ce::HANDLE send_file = nullptr;
  std::uint32_t send_offset = 0;
  // The file being sent has been counted as an entry done (by its last
  // frame, or by an answer that accepted it early).
  bool send_entry_counted = true;

  // Where progress is shown; none shows nothing.
  StatusDisplay* display = nullptr;
};

class Engine : public EngineState {
 public:
  Engine(const PhaseEventMatrix& matrix, StatusLog& log, TransferFlags& flags);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The current link. The engine binds it to its flags, its EndStatus and its
  // link records; the link stays the caller's.
  void SetLink(LinkTransport* link);
  LinkTransport* Link() const { return link_; }
  StatusLog& Log() { return log_; }

  // Runs the matrix from the current phase and event until a handler has
  // nothing more to read: 0 done, a CommandCode, or -1 failed (EndStatus set).
  int RunMatrix();

  void SetEndStatus(std::uint8_t cls, std::uint8_t detail, bool peer = false) { end_status.Set(cls, detail, peer); }
  // class * 256 + detail and the peer flag; then clears the status, the flag
  // and the file's and the transfer's byte counters.
  std::uint16_t TakeEndStatus(bool* peer);

  int TransportSend(std::size_t length, const std::uint8_t* buffer);
  // Builds a frame in the frame buffer and sends it in one send: 0, or -1
  // with the link's status, or with EsParameter 0x81 and nothing sent when
  // the data does not fit the frame buffer (2041 bytes).
  int SendFrame(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub_code, std::span<const std::uint8_t> data);
  int TransportReceive(std::uint8_t* buffer, std::size_t length);
  // The event's and the phase's texts into status log lines 4 and 5.
  void TraceMatrix(int phase, int event);
  // 0 when `count` bytes and the check word behind them are sound, else
  // EsProtocol 3 and -1.
  int VerifyCheck(const std::uint8_t* bytes, std::size_t count);

  // Writes file bytes of a received frame to the current target: 0 or -1 with
  // the EndStatus set. The receiving handlers install it; a long file-data
  // frame is written through it while it is read.
  using ReceivedDataWriter = int (*)(Engine&, const std::uint8_t*, std::size_t);
  ReceivedDataWriter write_received_data = nullptr;

 private:
  int ReadFrame();
  int ReadBody(const FrameHeader& header);
  int ReadFileData(const FrameHeader& header);
  int ReadLongFileData(const FrameHeader& header);
  int WriteReceived(const std::uint8_t* bytes, std::size_t count);
  int Refuse(std::uint8_t cls, std::uint8_t detail, int mode);
  int NoLink();  // no link was given: it cannot be opened (0xA010)

  const PhaseEventMatrix& matrix_;
  StatusLog& log_;
  TransferFlags& flags_;
  LinkTransport* link_ = nullptr;
};

}  // namespace kirp
