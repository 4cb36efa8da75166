// The engine operations: the only way into the protocol engine. Each checks
// and stores its arguments, sets the start event of the matrix and runs it;
// the handlers do the frame work. The job steps call them on the transfer
// thread, one at a time.
//
// Unless said otherwise an operation returns what RunMatrix returns: 0 done,
// a CommandCode when a request was received, -1 failed with the EndStatus
// set. An operation that refuses its arguments sets EsParameter 0x0F81 and
// returns -1 before any frame is sent, leaving the phase as it was. Texts
// are 8-bit text in the system code page.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kirp/engine.h"
#include "kirp/records.h"

namespace kirp {

// The link. `link` must be given and at least one of the others; the role
// must be 1 or 2 and the connect and receive waits not negative. Values out
// of their ranges are replaced by their defaults.
int LinkOpen(Engine& e, int link_kind, const LinkRecord* link, const IrdaRecord* irda, const SerialRecord* serial,
             const LanRecord* lan);
int LinkConnect(Engine& e);
int LinkClose(Engine& e);  // always 0

// Sending files. Kind 0: `record` is the packed 7-byte TransInfoRecord; kind
// 1 (file) or 2 (folder): a FileInfoRecord without the NUL behind its name.
// 0, or -1 for any other result.
int SendTransferInfo(Engine& e, int kind, std::span<const std::uint8_t> record);
// The answer to a TransInformation (0), a file's (1) or a folder's (2)
// FileInformation, or a file's data (3).
int SendAnswer(Engine& e, int kind);
// Asks the peer for files: kind 1 this folder ('r'), 2 with sub-folders ('w');
// names joined by "::". Nothing is read: the TransInformation comes with WaitFrame.
int RequestFileList(Engine& e, int kind, std::string_view names);
// The file's data as FileData frames. 0, or -1 for any other result.
int SendFileData(Engine& e, std::string_view name);
// Receives a file's data into `target`: mode 0 keeps the transfer's
// overwrite flag, 1 turns it off, 2 on. An existing target is kept in a
// backup copy while the data comes and put back when anything fails. 0 or -1.
int ReceiveFileData(Engine& e, std::string_view target, int mode);
// The EndIndication; then waits for the peer to drop the link.
int SendEndIndication(Engine& e, std::uint8_t cls, std::uint8_t detail);

// Waiting for the peer's requests: the request's whole frame goes into
// `buffer`. WaitCommand first sends an IdleNotice, with `text` (at most 255
// bytes) when the flag is 1. WaitFrame without a buffer returns -1 without a
// status.
int WaitCommand(Engine& e, int text_flag, std::string_view text, std::span<std::uint8_t> buffer);
int WaitFrame(Engine& e, std::span<std::uint8_t> buffer);

// Appending the local file to the peer's file. 0, or -1 for any other result.
int SendAppend(Engine& e, std::string_view local_file, std::string_view peer_file);
// Receiving the peer's append to `target` (after CommandCode 5) through a
// working copy in the target's folder; `target` becomes the working copy's
// name. 0 or -1.
int ReceiveAppend(Engine& e, std::string& target);

// Commands: the request operations send the request and read its answer;
// the answer operations answer a request received.
int RequestDelete(Engine& e, int sub_code, int count, std::string_view names);
int AnswerDelete(Engine& e);
int RequestMove(Engine& e, std::string_view old_name, std::string_view new_name);
int AnswerMove(Engine& e);
// `record`: a FileInfoRecord of the folder without the NUL behind its name.
int RequestMakeDirectory(Engine& e, std::span<const std::uint8_t> record);
int AnswerMakeDirectory(Engine& e);
// Kind 0 first match ('f'), 1 next match ('n'); the answer's record goes to
// `answer` (the rest of it cleared).
int RequestFileInfo(Engine& e, int kind, std::string_view name, std::span<std::uint8_t> answer);
int RequestFileInfoSet(Engine& e, std::span<const std::uint8_t> record);
// Answer kind 10 (get: 'V' with the record, value 0 'f' or 1 'n') or 11 (set).
int AnswerFileInfo(Engine& e, int answer_kind, int value, std::span<const std::uint8_t> record);
// The first character of `drive` is sent; the 9-byte DiskInfoRecord goes to `answer`.
int RequestDiskInfo(Engine& e, std::string_view drive, std::span<std::uint8_t> answer);
int AnswerDiskInfo(Engine& e, const DiskInfoRecord& record);
// Kind 0 sets the peer's time to `time`; any other kind gets it into `time`.
int RequestSystemTime(Engine& e, int kind, TimeRecord& time);
// Answer kind 10 (set) or 11 (get, with `time`).
int AnswerSystemTime(Engine& e, int answer_kind, const TimeRecord& time);
int RequestDisplay(Engine& e, std::string_view text);  // at most 1024 bytes
int AnswerDisplay(Engine& e);
int RequestBuzzer(Engine& e);
int AnswerBuzzer(Engine& e);
// The identity exchange: the record's protocol version becomes '1'; the
// first character of `sub_code` is the frame's sub-code. After the request
// `length` and `record` are the peer's.
int RequestIdGet(Engine& e, std::string_view sub_code, std::uint16_t& length, std::span<std::uint8_t> record);
int AnswerIdGet(Engine& e, std::string_view sub_code, std::uint16_t length, std::span<std::uint8_t> record);

}  // namespace kirp
